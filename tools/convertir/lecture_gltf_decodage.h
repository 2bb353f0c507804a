#pragma once
// The decoders of compressed glTF data. Each leaves the model in its plain form: a view that
// meshoptimizer compressed points at its decoded bytes in a buffer of its own; a primitive that
// Draco compressed gets plain accessors of its positions (floats) and indices. What they make
// is bounded by `plafond` bytes in all, which they lower by what they made.
#include "lecture_gltf_modele.h"

#include <cstdint>

namespace gltf {

// EXT_meshopt_compression's views. Throws erreur_conversion naming the view.
void decoder_meshopt(modele &m, std::uint64_t &plafond);

// KHR_draco_mesh_compression's primitives. Throws erreur_conversion naming the mesh.
void decoder_draco(modele &m, std::uint64_t &plafond);

// The bytes [debut, debut + longueur) of buffer `t`, checked to lie in it; throws with `ici`.
const unsigned char *octets_de(const modele &m, int t, std::uint64_t debut, std::uint64_t longueur,
                               const std::string &ici);

} // namespace gltf
