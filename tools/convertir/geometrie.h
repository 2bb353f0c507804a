#pragma once
// Les données lues : des sommets et, pour un maillage, des faces triangulaires.
#include <cstdint>
#include <vector>

struct point {
    double x, y, z;
};

struct triangle {
    std::uint32_t a, b, c;
};

struct objet_lu {
    std::vector<point> sommets;
    std::vector<triangle> faces;
    bool maillage = false; // un maillage sans face reste un maillage : c'est une erreur
};
