#pragma once
// The bytes of a glTF's buffers: a GLB's own BIN chunk, a base64 data: URI, or a file named by a
// relative URI inside the model's folder. No URI may reach outside that folder (no absolute
// path, no "..", no symbolic link that leaves it, no other scheme), and no file is looked for
// anywhere else, the current folder included.
#include "lecture_gltf_modele.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gltf {

// A GLB's BIN chunk, inside the file's bytes; `stock` is null when the file has none.
struct bloc_binaire {
    std::shared_ptr<const std::vector<unsigned char>> stock;
    std::size_t debut = 0, taille = 0;
};

// Fills every buffer of `m` named by the model at `chemin`; adds what was read to m.octets_lus.
// Throws erreur_conversion naming the buffer and why.
void charger_tampons(modele &m, const std::string &chemin, const bloc_binaire &bin);

// The real path of the file a relative URI names inside `dossier` (a real path itself).
// Throws erreur_conversion: not a local relative path, outside the folder, missing.
std::string fichier_de_l_uri(const std::string &uri, const std::string &dossier);

// The real path of the folder holding `chemin`.
std::string dossier_reel(const std::string &chemin);

// The URIs that the buffers of a glTF's JSON (text, or a GLB's JSON chunk) name, read in
// blocks without holding the document: the files a reading may open.
std::vector<std::string> uris_des_tampons(const std::string &chemin);

} // namespace gltf
