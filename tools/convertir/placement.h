#pragma once
// Puts the points in the viewer's frame: x to the right, y down, z away from the viewer, in
// eighths of a screen unit, the longest side at the wanted size.
#include "geometrie.h"

#include <string>
#include <vector>

enum class axe_haut { x, y, z };

struct options_placement {
    axe_haut haut = axe_haut::y;
    double taille = 250; // the longest side, in screen units
    bool centrer = true; // the middle of the bounding box at the origin
    // Where the points' zero lies in the source (objet_lu::origine): added back when the object
    // is not centred, ignored when it is, so that centring never sees the large coordinates.
    point origine{0, 0, 0};
};

// The source's up axis that the format's convention implies, from the file's extension: z for
// STL (3D printing and CAD) and for scans (PCD, XYZ, PTS), y for glTF (by its definition), OBJ,
// OFF and PLY (modelling programs and the classic scanned-model repositories).
axe_haut haut_par_defaut(const std::string &chemin);

// A rotation (never a mirror) that sends the source's up axis up the screen.
point vers_visionneuse(const point &p, axe_haut haut);

// Throws erreur_conversion when all the points are one or the extent overflows: the extent
// squared, times `produits`, must stay finite, as the sums of such products that areas and
// squared distances are.
void verifier_etendue(const std::vector<point> &points, double produits = 4);
void verifier_etendue(const nuage_lu &nuage);

std::vector<point> placer(std::vector<point> points, const options_placement &options);
