#pragma once
// Reads a cloud (PLY, PCD, XYZ, PTS) or a mesh (OBJ, STL, OFF, glTF, PLY with faces): OBJ, OFF,
// STL and PLY with the tool's own readers, glTF too, the other clouds through
// Open3D. Throws erreur_conversion with the reason: a missing or unreadable file, an unknown
// format, an empty object, a mesh without faces, a coordinate that is not finite.
#include "geometrie.h"
#include "progression.h"

#include <cstddef>
#include <string>
#include <vector>

objet_lu lire_objet(const std::string &chemin, const suivi &avance = {});

// Every file that reading `chemin` opens: the file itself first, then those it names (a glTF
// glTF's buffers). Their content counts in the reading's budget, and none of them
// may be overwritten by the output.
std::vector<std::string> fichiers_lus(const std::string &chemin);

// How many reads went through Open3D so far: the fuzz target leaves out the formats that do,
// Open3D's readers being neither ours to mend nor built for the fuzzer.
std::size_t lectures_open3d();
