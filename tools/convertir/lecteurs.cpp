#include "lecteurs.h"

#include "erreur.h"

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
