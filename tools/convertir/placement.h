#pragma once
// Place les points dans le repère du visionneur : x à droite, y vers le bas, z en s'éloignant,
// en huitièmes d'unité d'écran, la plus grande dimension à la taille voulue.
#include "geometrie.h"

#include <string>
#include <vector>

enum class axe_haut { x, y, z };

struct options_placement {
    axe_haut haut = axe_haut::y;
    double taille = 250; // plus grande dimension, en unités d'écran
    bool centrer = true; // le milieu de la boîte englobante à l'origine
    // Where the points' zero lies in the source (objet_lu::origine): added back when the object
    // is not centred, ignored when it is, so that centring never sees the large coordinates.
    point origine{0, 0, 0};
};

// The source's up axis that the format's convention implies, from the file's extension: z for
// STL (3D printing and CAD) and for scans (PCD, XYZ, PTS), y for glTF (by its definition), OBJ,
// OFF and PLY (modelling programs and the classic scanned-model repositories).
axe_haut haut_par_defaut(const std::string &chemin);

// Une rotation (jamais un miroir) qui envoie l'axe haut de la source vers le haut de l'écran.
point vers_visionneuse(const point &p, axe_haut haut);

// Lève erreur_conversion quand tous les points sont confondus ou que l'étendue déborde.
void verifier_etendue(const std::vector<point> &points);

std::vector<point> placer(std::vector<point> points, const options_placement &options);
