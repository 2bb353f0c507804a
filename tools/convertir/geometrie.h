#pragma once
// What a reader gives: a mesh's vertices, in double precision, and its triangular faces; a
// cloud's points.
#include "nuage_lu.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct triangle {
    std::uint32_t a, b, c;
};

struct objet_lu {
    std::vector<point> sommets; // a mesh's
    nuage_lu nuage;             // a cloud's points (sommets then empty)
    std::vector<triangle> faces;
    bool maillage = false;       // a mesh without faces stays a mesh: that is an error
    std::size_t sans_mesure = 0; // points without a return (NaN) that a scan marks, dropped
    // The vertices or points are given relative to this point of the source (a mesh's are
    // brought near zero, a cloud's held from its origin, so that map coordinates keep their
    // precision); it matters only when the object is not centred.
    point origine{0, 0, 0};
};
