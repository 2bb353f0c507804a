#pragma once
// Cuts a polygon face of any size into triangles.
#include "geometrie.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Appends to `faces` the triangles of the polygon whose corners are sommets[indices[0..n)], in
// order; the indices must be valid. A convex polygon is cut as a fan; a concave one in the plane
// that fits it best, by a sweep that splits it into monotone pieces (monotone.h), so that no
// triangle lies outside it, in O(n log n) whatever its size. A polygon that crosses itself has
// no inside to keep to: it is cut by ear clipping within a budget linear in its size, the rest
// as a fan.
void trianguler(const std::vector<point> &sommets, const std::uint32_t *indices, std::size_t n,
                std::vector<triangle> &faces);
