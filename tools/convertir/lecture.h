#pragma once
// Reads a cloud (PLY, PCD, XYZ, PTS, LAS) or a mesh (OBJ, STL, OFF, glTF, PLY with faces), every
// format with the tool's own readers. Throws erreur_conversion with the reason: a missing or
// unreadable file, an unknown format, an empty object, a mesh without faces, a coordinate that is
// not finite.
#include "geometrie.h"
#include "progression.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

objet_lu lire_objet(const std::string &chemin, const suivi &avance = {});

// Whether lire_objet has a reader for the file's extension (whatever its content).
bool format_lu(const std::string &chemin);

// Every file that reading `chemin` opens: the file itself first, then those it names (a glTF
// glTF's buffers). Their content counts in the reading's budget, and none of them
// may be overwritten by the output.
std::vector<std::string> fichiers_lus(const std::string &chemin);

// The memory a file's header announces for its reading beyond what its size says (a compressed
// PCD's data once decompressed), bounded by what its bytes can hold; zero for most formats. The
// reading's budget adds it.
std::uint64_t memoire_annoncee(const std::string &chemin);
