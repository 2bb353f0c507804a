/*
 * Turns points into the viewer's axes, then shifts and scales them, and throws on sets with no
 * usable extent. placer turns first, checks, then derives scale and shift from the box of the
 * turned points, so the check guards the division by the longest side. Both verifier_etendue
 * overloads end in one test of the box, measured from the points or taken as the cloud kept it.
 */
#include "placement.h"

#include "erreur.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

namespace {

void boite(const std::vector<point> &points, point &bas, point &haut) {
    bas = haut = points[0];
    for (const point &p : points) {
        bas = {std::min(bas.x, p.x), std::min(bas.y, p.y), std::min(bas.z, p.z)};
        haut = {std::max(haut.x, p.x), std::max(haut.y, p.y), std::max(haut.z, p.z)};
    }
}

double plus_grand_cote(const point &bas, const point &haut) {
    return std::max({haut.x - bas.x, haut.y - bas.y, haut.z - bas.z});
}

void verifier_boite(const point &bas, const point &haut, double produits) {
    double cote = plus_grand_cote(bas, haut);
    // With produits at 4, a side of 1e154 gives 4e308, past a double's range, and is refused.
    if (!std::isfinite(cote * cote * produits))
        throw erreur_conversion("coordonnées trop grandes : l'étendue de l'objet déborde");
    // Zero only when all three sides are: a flat or straight set passes.
    if (cote == 0)
        throw erreur_conversion("objet dégénéré : tous les points sont confondus");
}

} // namespace

point vers_visionneuse(const point &p, axe_haut haut) {
    switch (haut) {
    case axe_haut::z: // scans: x to the right, y ahead, z up
        return {p.x, -p.z, p.y};
    case axe_haut::x:
        return {p.y, -p.x, p.z};
    case axe_haut::y: // meshes: x to the right, y up, z toward the viewer
    default:
        return {p.x, -p.y, -p.z};
    }
}

void verifier_etendue(const std::vector<point> &points, double produits) {
    if (points.empty())
        throw erreur_conversion("aucun point");
    point bas, haut;
    boite(points, bas, haut);
    verifier_boite(bas, haut, produits);
}

void verifier_etendue(const nuage_lu &nuage) {
    if (nuage.empty())
        throw erreur_conversion("aucun point");
    // Such points were clamped to a float's largest, so their box, squared in doubles, would pass
    // the test below; only the mark tells.
    if (nuage.deborde_des_flottants())
        throw erreur_conversion("coordonnées trop grandes : l'étendue de l'objet déborde");
    verifier_boite(nuage.bas(), nuage.haut(), 4);
}

std::vector<point> placer(std::vector<point> points, const options_placement &options) {
    for (point &p : points)
        p = vers_visionneuse(p, options.haut);
    verifier_etendue(points);
    point bas, haut;
    boite(points, bas, haut);
    // With taille 250 and a longest side of 4, 2000 / 4 gives a factor of 500.
    double echelle = options.taille * 8 / plus_grand_cote(bas, haut);
    point origine;
    if (options.centrer) {
        origine = {(bas.x + haut.x) / 2, (bas.y + haut.y) / 2, (bas.z + haut.z) / 2};
    } else {
        point o = vers_visionneuse(options.origine, options.haut); // the turn is linear
        // Negated because the loop subtracts it, which adds the source's origin back.
        origine = {-o.x, -o.y, -o.z};
    }
    for (point &p : points)
        p = {(p.x - origine.x) * echelle, (p.y - origine.y) * echelle, (p.z - origine.z) * echelle};
    return points;
}

axe_haut haut_par_defaut(const std::string &chemin) {
    std::string e = std::filesystem::path(chemin).extension().string();
    // Lower case lets ".STL" match; std::tolower is undefined for negative char values, hence the
    // cast.
    for (char &c : e)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return e == ".stl" || e == ".pcd" || e == ".xyz" || e == ".xyzn" || e == ".xyzrgb" ||
                   e == ".pts" || e == ".las"
               ? axe_haut::z
               : axe_haut::y;
}
