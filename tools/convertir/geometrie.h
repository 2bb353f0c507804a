#pragma once
// Les données lues : des sommets et, pour un maillage, des faces triangulaires.
#include <cstddef>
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
    bool maillage = false;       // un maillage sans face reste un maillage : c'est une erreur
    std::size_t sans_mesure = 0; // points without a return (NaN) that a scan marks, dropped
};
