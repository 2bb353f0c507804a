#pragma once
// Shapes the converter's tests feed it, written in the formats it reads, and the car files it
// writes read back.
#include <array>
#include <string>
#include <vector>

using sommet = std::array<double, 3>;
using face = std::array<int, 3>;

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

enum class format_nuage { xyz, pts, pcd, ply_texte, ply_binaire };
enum class format_maillage { obj, off, stl, ply, gltf };

void ecrire_nuage(const std::string &chemin, const std::vector<sommet> &points, format_nuage f);
void ecrire_maillage(const std::string &chemin, const maillage &m, format_maillage f);
void ecrire_texte(const std::string &chemin, const std::string &texte);
std::string lire_texte(const std::string &chemin);

// The triples of a car file; fails the calling test when a line is not three finite numbers.
std::vector<sommet> lire_voiture(const std::string &chemin);

// A fresh empty folder for one test.
std::string dossier_neuf(const std::string &nom);
