#pragma once
// Cuts a simple polygon of the plane into triangles in O(n log n), at any size: a sweep from top
// to bottom splits it into y-monotone pieces by diagonals, and each piece is cut along its two
// chains (de Berg, Cheong, van Kreveld and Overmars, Computational Geometry, chapter 3).
#include <array>
#include <cstddef>
#include <vector>

struct point_plan {
    double a, b; // b is the sweep's vertical
};

// The triangles of the polygon whose corners are `coins`, counter-clockwise, as indices into
// `coins`, each counter-clockwise. False, and nothing appended, when the polygon is not simple
// (it crosses or touches itself): the sweep or its pieces then show it, or the triangles do not
// add up to the polygon's area.
bool trianguler_monotone(const std::vector<point_plan> &coins,
                         std::vector<std::array<std::size_t, 3>> &triangles);
