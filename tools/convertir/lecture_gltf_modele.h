#pragma once
// A glTF scene as the converter reads it, whatever its version and its compression: buffers of
// bytes, views and accessors into them, meshes of primitives, and the node trees that place
// them. Each stage of the reading (the JSON of glTF 2.0 or 1.0, the buffers, the decoders of
// compressed views and primitives) leaves it in this plain form, which the assembly then walks.
#include "geometrie.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gltf {

using matrice4 = std::array<double, 16>; // column-major, as glTF writes it

// Component types, as glTF numbers them.
enum composante : int {
    octet_signe = 5120,
    octet = 5121,
    court_signe = 5122,
    court = 5123,
    entier = 5125,
    flottant = 5126,
};

// A buffer's bytes: shared, since several buffers may name one file and a GLB's buffer is the
// file's own BIN chunk. `present` is false for a fallback buffer that a compressed view
// replaces and that the file leaves out.
struct tampon {
    std::string uri;            // as the file writes it; empty for a GLB's own chunk
    std::uint64_t longueur = 0; // its byteLength
    bool secours = false;       // a fallback that meshoptimizer's views replace
    bool interne = false;       // glTF 1.0's "binary_glTF": the GLB's body
    std::shared_ptr<const std::vector<unsigned char>> stock;
    std::size_t debut = 0, taille = 0;
    bool present = false;
    const unsigned char *octets() const { return stock->data() + debut; }
};

// A view compressed with meshoptimizer's codecs: where its encoded bytes lie and how they decode.
struct vue_meshopt {
    int tampon = -1;
    std::uint64_t debut = 0, longueur = 0, pas = 0, nombre = 0;
    std::string mode, filtre;
};

struct vue {
    int tampon = -1;
    std::uint64_t debut = 0, longueur = 0, pas = 0; // pas 0: the elements are packed
    bool compressee = false;
    vue_meshopt meshopt;
};

struct accesseur {
    int vue = -1;
    std::uint64_t decalage = 0, nombre = 0;
    int type_composante = 0;
    int composantes = 0; // 1 for SCALAR, 3 for VEC3...
    bool normalise = false, creux = false;
    std::uint64_t pas = 0; // glTF 1.0 puts the stride on the accessor; 0 elsewhere
};

// A primitive compressed with Draco: the view of its encoded mesh, and the Draco attribute
// that holds its positions.
struct primitive_draco {
    int vue = -1;
    int attribut_position = -1;
};

struct primitive {
    int position = -1, indices = -1;
    int mode = 4; // triangles
    bool draco = false;
    primitive_draco compressee;
};

struct maillage {
    std::vector<primitive> primitives;
};

struct noeud {
    matrice4 transformation;
    std::vector<int> maillages; // one in glTF 2.0, any number in 1.0
    std::vector<int> enfants;
};

struct modele {
    std::vector<tampon> tampons;
    std::vector<vue> vues;
    std::vector<accesseur> accesseurs;
    std::vector<maillage> maillages;
    std::vector<noeud> noeuds;
    std::vector<int> racines;
    std::uint64_t octets_lus = 0; // the file and its buffers: the bound on what decoding may make
};

// "nœud 3 : " and the like, for messages.
std::string du_noeud(int n);
// A name from the file as a message may show it: at most 60 bytes, no control byte.
std::string cite(const std::string &nom);

} // namespace gltf
