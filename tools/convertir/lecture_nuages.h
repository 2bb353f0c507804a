#pragma once
// The cloud readers written for this tool, after PLY's: PCD (ascii, binary, binary_compressed),
// XYZ and its variants, PTS. Each hands its points over as ajouter_point does (a NaN marks a
// point without a return, dropped and counted; an infinite coordinate is refused) and throws
// erreur_conversion with the reason, the line or the field when it has one.
#include "geometrie.h"
#include "progression.h"

#include <cstdint>
#include <string>

objet_lu lire_pcd(const std::string &chemin, const suivi &avance);
// XYZ, XYZN, XYZRGB: x y z then any columns, one point a line.
objet_lu lire_xyz(const std::string &chemin, const suivi &avance);
// PTS: blocks of points, each after an optional line giving its count.
objet_lu lire_pts(const std::string &chemin, const suivi &avance);

// The memory a binary_compressed PCD's header announces beyond its file's size: the data once
// decompressed and the points it holds. Zero for any other file or a header that cannot be read.
std::uint64_t memoire_annoncee_pcd(const std::string &chemin);
