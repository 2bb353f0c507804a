#pragma once
// Brings a cloud or a mesh to an exact number of points spread evenly over the object: for a
// mesh, candidates drawn by area then the farthest from one another under quotas of area; for a
// cloud, a voxel grid then the farthest points. The result depends only on the data and the
// seed, not on the number of cores.
#include "geometrie.h"
#include "progression.h"

#include <cstddef>
#include <vector>

// n points over the surface, as even as the farthest-point choice makes them and each patch of
// the surface getting its share of the area (within a point or two per region); lève
// erreur_conversion when the area is zero or a face names a missing vertex.
std::vector<point> echantillonner_surface(const std::vector<point> &sommets,
                                          const std::vector<triangle> &faces, std::size_t n,
                                          const suivi &avance = {});

// Un représentant par voxel occupé (le point le plus proche du centre du voxel), pour un voxel de
// côté cote ; rend les indices, croissants.
std::vector<std::size_t> grille_voxels(const std::vector<point> &points, double cote,
                                       const suivi &avance = {});

// Les n points les plus éloignés les uns des autres, choisis un à un ; lève erreur_conversion
// quand le nuage a moins de n points distincts.
std::vector<point> plus_eloignes(const std::vector<point> &points, std::size_t n,
                                 const suivi &avance = {});

// n points d'un nuage : grille de voxels quand il est grand, puis plus_eloignes.
std::vector<point> reduire_nuage(const std::vector<point> &points, std::size_t n,
                                 const suivi &avance = {});
