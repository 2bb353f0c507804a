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
// the surface getting its share of the area (within a point or two per region); throws
// erreur_conversion when the area is zero or a face names a missing vertex.
std::vector<point> echantillonner_surface(const std::vector<point> &sommets,
                                          const std::vector<triangle> &faces, std::size_t n,
                                          const suivi &avance = {});

// One representative per occupied voxel (the point nearest the voxel's centre), for voxels of
// side cote; gives their indices, increasing.
std::vector<std::size_t> grille_voxels(const std::vector<point> &points, double cote,
                                       const suivi &avance = {});

// The n points farthest from one another, chosen one by one; throws erreur_conversion when the
// cloud has fewer than n distinct points.
std::vector<point> plus_eloignes(const std::vector<point> &points, std::size_t n,
                                 const suivi &avance = {});

// n points of a cloud: a voxel grid when it is large, then plus_eloignes. A cloud as read gives
// its points from its origin.
std::vector<point> reduire_nuage(const std::vector<point> &points, std::size_t n,
                                 const suivi &avance = {});
std::vector<point> reduire_nuage(const nuage_lu &nuage, std::size_t n, const suivi &avance = {});
