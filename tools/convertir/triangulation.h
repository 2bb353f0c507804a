#pragma once
// Cuts a polygon face of any size into triangles.
#include "geometrie.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Appends to `faces` the triangles of the polygon whose corners are sommets[indices[0..n)], in
// order; the indices must be valid. A convex polygon is cut as a fan; a concave one by ear
// clipping in the plane that fits it best, so that no triangle lies outside it. The work per
// polygon is linear in its size: a self-intersecting polygon that has no ear left, or one so
// large and jagged that its ears take too long to find, is finished as a fan.
void trianguler(const std::vector<point> &sommets, const std::uint32_t *indices, std::size_t n,
                std::vector<triangle> &faces);
