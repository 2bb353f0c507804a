#pragma once
// What a reader gives: vertices and, for a mesh, triangular faces, in double precision.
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
    bool maillage = false;       // a mesh without faces stays a mesh: that is an error
    std::size_t sans_mesure = 0; // points without a return (NaN) that a scan marks, dropped
    // The vertices are given relative to this point of the source (a mesh's are brought near
    // zero so that map coordinates keep their precision); it matters only when the object is
    // not centred.
    point origine{0, 0, 0};
};
