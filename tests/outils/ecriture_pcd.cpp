#include "ecriture_pcd.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <lzf.h>

namespace {
const double nan_ = std::numeric_limits<double>::quiet_NaN();
}

std::string entete_pcd(const std::string &champs, const std::string &tailles,
                       const std::string &types, const std::string &comptes, int largeur,
                       int hauteur, const std::string &donnees) {
    return "# .PCD v0.7 - Point Cloud Data file format\nVERSION 0.7\nFIELDS " + champs + "\nSIZE " +
           tailles + "\nTYPE " + types + "\nCOUNT " + comptes + "\nWIDTH " +
           std::to_string(largeur) + "\nHEIGHT " + std::to_string(hauteur) +
           "\nVIEWPOINT 0 0 0 1 0 0 0\nPOINTS " + std::to_string(largeur * hauteur) + "\nDATA " +
           donnees + "\n";
}

std::vector<sommet> scan_4x3() {
    std::vector<sommet> p;
    for (int i = 0; i < 12; ++i)
        p.push_back(i % 5 == 1 ? sommet{nan_, nan_, nan_} : sommet{i + 0.5, 2 * i + 1.0, -i - 0.5});
    return p;
}

std::string pcd_binaire_melange() {
    std::string t =
        entete_pcd("intensity z normal y x", "2 8 4 4 4", "U F F I F", "1 1 3 1 1", 4, 3, "binary");
    for (const sommet &p : scan_4x3()) {
        ajouter(t, std::uint16_t(7));
        ajouter(t, p[2]);
        for (int k = 0; k < 3; ++k)
            ajouter(t, 0.25f);
        ajouter(t, std::isnan(p[1]) ? std::int32_t(0) : std::int32_t(p[1]));
        ajouter(t, float(p[0]));
    }
    return t;
}

std::string pcd_compresse(bool mentir_sur_la_taille, bool abimer) {
    std::string t =
        entete_pcd("x y z rgb", "4 4 4 4", "F F F U", "1 1 1 1", 4, 3, "binary_compressed");
    std::string clair;
    std::vector<sommet> p = scan_4x3();
    for (int k = 0; k < 3; ++k)
        for (const sommet &s : p)
            ajouter(clair, float(s[std::size_t(k)]));
    for (std::size_t i = 0; i < p.size(); ++i)
        ajouter(clair, std::uint32_t(0xffffff));
    std::string compresse(clair.size() * 2 + 16, '\0');
    unsigned n = lzf_compress(clair.data(), unsigned(clair.size()), &compresse[0],
                              unsigned(compresse.size()));
    compresse.resize(n);
    if (abimer)
        compresse[0] = char(0xff); // a back reference before the data's start
    ajouter(t, std::uint32_t(n));
    ajouter(t, std::uint32_t(mentir_sur_la_taille ? 1u << 30 : clair.size()));
    return t + compresse;
}
