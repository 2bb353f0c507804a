#pragma once
// The mesh readers written for this tool: positions in double precision, every index checked,
// faces of any size triangulated, memory bounded by what the file holds. Each one throws
// erreur_conversion with the reason, the line or the element when it has one.
#include "erreur.h"
#include "geometrie.h"
#include "progression.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

objet_lu lire_obj(const std::string &chemin, const suivi &avance);
objet_lu lire_off(const std::string &chemin, const suivi &avance);
objet_lu lire_stl(const std::string &chemin, const suivi &avance);
objet_lu lire_gltf(const std::string &chemin, const suivi &avance);
objet_lu lire_ply(const std::string &chemin, const suivi &avance); // a cloud when faceless
objet_lu lire_las(const std::string &chemin, const suivi &avance); // refuses LAZ

// The files that the buffers of a glTF (text or binary) name inside its folder, each once, by
// their real paths: the reading opens them too, and none other.
std::vector<std::string> fichiers_externes_gltf(const std::string &chemin);

// Shared by the readers.
const std::uint64_t plafond_reserve = 1 << 20; // elements reserved from a count, at most
void ajouter_sommet(objet_lu &objet, double x, double y, double z);
// A cloud's point, as the cloud readers hand it over, into objet.nuage: a NaN coordinate marks a
// scan's point without a return, dropped and counted; an infinite one is refused. Inline, as the
// binary readers hand millions of points over one by one.
inline void ajouter_point(objet_lu &objet, double x, double y, double z) {
    if (std::isnan(x) || std::isnan(y) || std::isnan(z)) {
        ++objet.sans_mesure;
        return;
    }
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
        throw erreur_conversion("coordonnée non finie au point " +
                                std::to_string(objet.nuage.size() + objet.sans_mesure + 1));
    objet.nuage.ajouter(x, y, z);
}

std::string sommet_absent(std::uint64_t face, std::uint64_t sommet);
// Checks the polygons kept while reading (their corners in `indices`, the end of each in
// `fins`) against the vertices read, then cuts them into objet.faces.
void trianguler_polygones(objet_lu &objet, const std::vector<std::uint32_t> &indices,
                          const std::vector<std::uint64_t> &fins);
