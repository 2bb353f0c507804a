#pragma once
// Shapes the converter's tests feed it, written in the formats it reads, and the car files it
// writes read back.
#include <array>
#include <string>
#include <vector>

using sommet = std::array<double, 3>;
using face = std::array<int, 3>;

enum class format_nuage { xyz, pts, pcd, ply_texte, ply_binaire };
enum class format_maillage { obj, off, stl, ply, gltf, stl_binaire };

struct maillage {
    std::vector<sommet> sommets;
    std::vector<face> faces;
};

// n points spread evenly over the sphere of centre 0 and radius r (a Fibonacci spiral).
std::vector<sommet> sphere_fibonacci(int n, double r);

// The surface of the box [0, dx] x [0, dy] x [0, dz], two triangles a side, except the side
// x = 0, cut into 2 * coupes * coupes triangles: a surface sampled per triangle rather than per
// area would crowd onto that side.
maillage boite(double dx, double dy, double dz, int coupes = 1);

// Appends the parallelogram o + a u + b v (a, b in [0, 1]), cut into 2 * coupes * coupes
// triangles.
void ajouter_quadrilatere(maillage &m, sommet o, sommet u, sommet v, int coupes = 1);

// The same mesh moved by d.
maillage deplace(maillage m, sommet d);

// Two parts whose areas crowd unevenly in space: the box [0, 4] x [0, 2] x [0, 2] and, inside
// its last quarter, nine parallel plates 0.1 apart (a radiator), closer to one another than the
// points of a car file are.
maillage boite_et_radiateur();

// Faces of any size, for the formats that keep them (OBJ, OFF, PLY).
struct polyedre {
    std::vector<sommet> sommets;
    std::vector<std::vector<int>> faces;
};
// The box [0, dx] x [0, dy] x [0, dz] as six quadrilaterals.
polyedre boite_en_quadrilateres(double dx, double dy, double dz);
void ecrire_polyedre(const std::string &chemin, const polyedre &p, format_maillage f);

// A glTF scene: the mesh's vertices, one or more primitives (indices and mode: 4 triangles,
// 5 strip, 6 fan) in one mesh, and the JSON of the nodes and of the scene's root list.
struct primitive_gltf {
    std::vector<int> indices;
    int mode = 4;
};
std::string gltf_scene(const std::vector<sommet> &sommets,
                       const std::vector<primitive_gltf> &primitives, const std::string &noeuds,
                       const std::string &racines, bool binaire);

void ecrire_nuage(const std::string &chemin, const std::vector<sommet> &points, format_nuage f);
void ecrire_maillage(const std::string &chemin, const maillage &m, format_maillage f);
void ecrire_texte(const std::string &chemin, const std::string &texte);
std::string lire_texte(const std::string &chemin);

// The triples of a car file; fails the calling test when a line is not three finite numbers.
std::vector<sommet> lire_voiture(const std::string &chemin);

// A fresh empty folder for one test.
std::string dossier_neuf(const std::string &nom);
