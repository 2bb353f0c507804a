#pragma once
// Measures of a converted cloud that the tests compare with the shape it came from.
#include "formes.h"

#include <vector>

struct etendue {
    sommet bas, haut;
};
etendue boite_englobante(const std::vector<sommet> &points);
double plus_grand_cote(const std::vector<sommet> &points);

// The distance from each point to its nearest other point: an even spread keeps the smallest
// close to the mean, a clumped one does not.
std::vector<double> plus_proches_voisins(const std::vector<sommet> &points);
double moyenne(const std::vector<double> &v);
double minimum(const std::vector<double> &v);
