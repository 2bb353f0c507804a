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

// How evenly the points follow the area: over a 4 x 4 x 4 grid of regions of the mesh's box,
// each region's share of the points divided by its share of the area (the triangles clipped
// to the region), for the regions that hold at least `part_minimale` of the area. The points
// are in the mesh's own frame (meme_repere), or in it up to a scale and a shift, and then both
// are brought to the unit cube by their own boxes.
struct ecart_aire {
    double plus_bas, plus_haut; // the smallest and largest ratio
    int regions;                // how many regions were compared
};
ecart_aire repartition_par_region(const std::vector<sommet> &points, const maillage &m,
                                  double part_minimale, bool meme_repere = false);
