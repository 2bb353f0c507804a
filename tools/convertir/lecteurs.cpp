#include "lecteurs.h"

#include "erreur.h"
#include "triangulation.h"

#include <cmath>

void ajouter_sommet(objet_lu &objet, double x, double y, double z) {
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
        throw erreur_conversion("coordonnée non finie au point " +
                                std::to_string(objet.sommets.size() + 1));
    objet.sommets.push_back({x, y, z});
}

std::string sommet_absent(std::uint64_t face, std::uint64_t sommet) {
    return "la face " + std::to_string(face) + " désigne le sommet " + std::to_string(sommet) +
           ", qui n'existe pas";
}

void trianguler_polygones(objet_lu &objet, const std::vector<std::uint32_t> &indices,
                          const std::vector<std::uint64_t> &fins) {
    const std::uint64_t n = objet.sommets.size();
    objet.faces.reserve(indices.size() - 2 * fins.size());
    std::uint64_t debut = 0;
    for (std::size_t k = 0; k < fins.size(); ++k) {
        for (std::uint64_t j = debut; j < fins[k]; ++j)
            if (indices[j] >= n)
                throw erreur_conversion(sommet_absent(k + 1, std::uint64_t(indices[j]) + 1));
        trianguler(objet.sommets, indices.data() + debut, std::size_t(fins[k] - debut),
                   objet.faces);
        debut = fins[k];
    }
}
