#pragma once
// The work from an object read to the points of a car, shared by the converter's reading child
// and any other front end: a mesh's surface sampled, a cloud checked and thinned, to n points.
#include "geometrie.h"

#include <cstddef>
#include <vector>

// The n points, before placement; `barre` shows each step's progress on standard error. The
// object is emptied on the way. Throws erreur_conversion.
std::vector<point> points_de_l_objet(objet_lu &objet, std::size_t n, bool barre);
