#pragma once
// PCD files written for the tests: a small organised scan with points without a return, in the
// binary and compressed layouts.
#include "formes.h"

#include <cstring>
#include <string>
#include <vector>

template <class T> void ajouter(std::string &s, T v) {
    char o[sizeof v];
    std::memcpy(o, &v, sizeof v);
    s.append(o, sizeof v);
}

// A PCD header of these fields, then DATA `donnees`.
std::string entete_pcd(const std::string &champs, const std::string &tailles,
                       const std::string &types, const std::string &comptes, int largeur,
                       int hauteur, const std::string &donnees);

// An organised scan of 4 x 3 whose points 2, 7 and 12 have no return: z = -x, y = 2 x.
std::vector<sommet> scan_4x3();

// The fields intensity (U2), z (F8), normal (F4 x 3), y (I4), x (F4): not the usual order, each
// field of another type and size.
std::string pcd_binaire_melange();

// The same scan as binary_compressed: the fields one after the other, compressed with LZF; its
// header may lie about the size once decompressed, its data may be damaged.
std::string pcd_compresse(bool mentir_sur_la_taille, bool abimer);
