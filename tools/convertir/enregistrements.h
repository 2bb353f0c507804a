#pragma once
// A block of a binary cloud's records turned into points on every allowed core: each thread
// decodes its share of the records into its own places of the cloud, in the file's order.
#include "fils.h"
#include "nuage_lu.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

// k records of `taille` bytes from `bloc`, x, y and z at `decalage` decoded by `decoder`, added
// to `nuage`, its origin set from the first one when it has none. Returns false, having added
// nothing, when a coordinate is not finite (NaN included): the caller then takes the block one
// record at a time, which drops, counts or refuses that point as its format says.
template <class Decoder>
bool enregistrements_en_parallele(const unsigned char *bloc, std::size_t k, std::size_t taille,
                                  const std::size_t decalage[3], Decoder decoder, nuage_lu &nuage) {
    auto fini = [&](std::size_t j, double v[3]) {
        const unsigned char *r = bloc + j * taille;
        for (int a = 0; a < 3; ++a)
            v[a] = decoder(r + decalage[a]);
        return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
    };
    double v[3];
    if (k == 0 || !fini(0, v))
        return false;
    nuage.fixer_origine({v[0], v[1], v[2]});
    const unsigned fils = k < 65536 ? 1 : nombre_de_fils();
    const std::size_t debut = nuage.agrandir(k), part = (k + fils - 1) / fils;
    std::vector<nuage_lu::etendue> etendues(fils);
    std::vector<char> complets(fils, 1);
    en_parallele(fils, [&](unsigned f) {
        double w[3];
        nuage_lu::etendue e; // its own, not beside the other threads' in memory
        for (std::size_t j = f * part, fin = std::min(k, (f + 1) * part); j < fin; ++j) {
            if (!fini(j, w)) {
                complets[f] = 0;
                return;
            }
            nuage.poser(debut + j, w[0], w[1], w[2], e);
        }
        etendues[f] = e;
    });
    if (std::find(complets.begin(), complets.end(), 0) != complets.end()) {
        nuage.retirer_depuis(debut);
        return false;
    }
    for (const nuage_lu::etendue &e : etendues)
        nuage.ajouter_etendue(e);
    return true;
}
