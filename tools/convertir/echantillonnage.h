#pragma once
// Ramène un nuage ou un maillage à un nombre exact de points répartis régulièrement sur l'objet :
// tirage uniforme sur la surface d'un maillage (pondéré par l'aire), grille de voxels puis
// sélection des points les plus éloignés pour un nuage. Le résultat ne dépend que des données
// et de la graine, pas du nombre de cœurs.
#include "geometrie.h"
#include "progression.h"

#include <cstddef>
#include <vector>

// n points tirés uniformément sur la surface ; lève erreur_conversion si l'aire est nulle.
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
