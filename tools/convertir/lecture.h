#pragma once
// Lit un nuage (PLY, PCD, XYZ, PTS) ou un maillage (OBJ, STL, OFF, glTF, PLY à faces) avec
// Open3D. Lève erreur_conversion avec la raison : fichier absent ou illisible, format inconnu,
// objet vide, maillage sans face, coordonnée non finie.
#include "geometrie.h"
#include "progression.h"

#include <cstddef>
#include <string>

objet_lu lire_objet(const std::string &chemin, const suivi &avance = {});

// How many reads went through Open3D so far: the fuzz target leaves out the formats that do,
// Open3D's readers being neither ours to mend nor built for the fuzzer.
std::size_t lectures_open3d();
