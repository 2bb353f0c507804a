#pragma once
// The reading of a glTF's JSON, shared by glTF 2.0 and 1.0: typed members checked as they are
// taken, each wrong one refused with where it is, and the stages that make a gltf::modele of it.
#include "lecture_gltf_modele.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace gltf {

using json = nlohmann::json;

// The member `cle` of `o`, or nullptr when `o` is no object or has none.
const json *membre(const json &o, const char *cle);
// A whole number of at least 0; `defaut` when absent. `ici` starts the message.
std::uint64_t naturel(const json &o, const char *cle, std::uint64_t defaut, const std::string &ici);
// A string member; `defaut` when absent.
std::string chaine(const json &o, const char *cle, const std::string &defaut,
                   const std::string &ici);
bool booleen(const json &o, const char *cle, const std::string &ici);
// An array member; an empty array when absent.
const json &tableau(const json &o, const char *cle, const std::string &ici);
// An array member that must be there.
const json &tableau_requis(const json &o, const char *cle, const std::string &ici);
// A node's matrix, or its translation, rotation and scale composed as T * R * S.
matrice4 transformation(const json &noeud, const std::string &ici);

// The number of components of an accessor's type ("VEC3": 3), 0 for an unknown one.
int composantes(const std::string &type);

// The glTF version the asset names: "2.0", "1.0"... ("1.0" when it names none, as early
// glTF 1.0 files do not).
std::string version(const json &document);

// The scene of a glTF 2.0 or 1.0 document, its buffers named but not loaded.
modele modele_gltf2(const json &document);
modele modele_gltf1(const json &document);

} // namespace gltf
