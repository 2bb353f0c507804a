/*
 * Turns an object already read into n points: a cloud is checked and thinned directly, a mesh is
 * first sampled over its surface, and both paths end in reduire_nuage.
 */
#include "conversion.h"

#include "echantillonnage.h"
#include "placement.h"
#include "progression.h"

#include <utility>

std::vector<point> points_de_l_objet(objet_lu &objet, std::size_t n, bool barre) {
    if (!objet.maillage) {
        verifier_etendue(objet.nuage);
        progression reduction("reduction", barre);
        return reduire_nuage(objet.nuage, n, [&](double f) { reduction.avancer(f); });
    }
    // A triangle's area is a product of two sides, the surface a sum of them.
    verifier_etendue(objet.sommets, double(objet.faces.size()) + 4);
    std::vector<point> points;
    {
        progression surface("surface", barre);
        points = echantillonner_surface(objet.sommets, objet.faces, n,
                                        [&](double f) { surface.avancer(f); });
    }
    // The samples no longer refer to the mesh, so it is dropped before the reduction starts.
    objet = objet_lu();
    progression reduction("reduction", barre);
    return reduire_nuage(points, n, [&](double f) { reduction.avancer(f); });
}
