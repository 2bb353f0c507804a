// The cloud thinning's fast paths against plain definitions of what they give: the voxel grid
// (one representative per occupied voxel, the point nearest its centre, the first on a tie,
// whichever thread saw it) and the farthest-point choice (the first farthest on a tie); and the
// binary cloud readers' loops made for float and double records, on small files and on files
// larger than the reading's buffer.
#include "echantillonnage.h"
#include "erreur.h"
#include "formes.h"
#include "lecture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

// The grid by its definition, in an ordered map of exact cell numbers.
std::vector<std::size_t> grille_par_definition(const std::vector<point> &p, double cote) {
    point bas = p[0];
    for (const point &q : p)
        bas = {std::min(bas.x, q.x), std::min(bas.y, q.y), std::min(bas.z, q.z)};
    std::map<std::array<double, 3>, std::pair<double, std::size_t>> voxels;
    for (std::size_t i = 0; i < p.size(); ++i) {
        std::array<double, 3> k = {std::floor((p[i].x - bas.x) / cote),
                                   std::floor((p[i].y - bas.y) / cote),
                                   std::floor((p[i].z - bas.z) / cote)};
        double cx = bas.x + (k[0] + 0.5) * cote, cy = bas.y + (k[1] + 0.5) * cote,
               cz = bas.z + (k[2] + 0.5) * cote;
        double dx = p[i].x - cx, dy = p[i].y - cy, dz = p[i].z - cz;
        double d = dx * dx + dy * dy + dz * dz;
        auto [place, nouveau] = voxels.try_emplace(k, d, i);
        if (!nouveau && d < place->second.first)
            place->second = {d, i};
    }
    std::vector<std::size_t> r;
    for (const auto &v : voxels)
        r.push_back(v.second.second);
    std::sort(r.begin(), r.end());
    return r;
}

struct cas_grille {
    const char *nom;
    std::function<std::vector<point>()> points;
    double cote;
    const char *fils;
};

// Point A in cell (0, 1, 0) and point B in cell (0, 0, 2^21) of a box 3 x 2^20 cells high:
// packed into 21 bits an axis, their cells would share a key.
std::vector<point> cellules_au_dela_de_2_puissance_21() {
    const double c = 1.0;
    std::vector<point> p = {
        {0, 0, 0}, {0, 1.5 * c, 0.5 * c}, {0, 0.5 * c, 2097152.5 * c}, {0, 0, 3145727.5 * c}};
    return p;
}

// A grid of 600 points repeated: each copy lies in another thread's share, at the same distance
// from its voxel's centre, and the first copy must win.
std::vector<point> copies(std::size_t n) {
    std::vector<point> p;
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t k = i % 600;
        p.push_back({0.37 * double(k % 20), 0.41 * double(k / 20), 0.03 * double(k % 7)});
    }
    return p;
}

TEST(reduction, la_grille_donne_les_representants_de_sa_definition) {
    const cas_grille cas[] = {
        {"a sphere, voxels of a fiftieth",
         [] {
             std::vector<point> p;
             for (const sommet &s : sphere_fibonacci(20000, 2))
                 p.push_back({s[0], s[1], s[2]});
             return p;
         },
         0.08, "1"},
        {"cells up to 2^21 - 2 along an axis, packed",
         [] {
             std::vector<point> p;
             for (int i = 0; i < 3000; ++i)
                 p.push_back({0.001 * i, (i % 5) * 1.0, 2097148.0 * (i % 2) + (i % 3)});
             return p;
         },
         1.0, "1"},
        {"cells past 2^21 along an axis, which may not be packed",
         cellules_au_dela_de_2_puissance_21, 1.0, "1"},
        {"copies seen by three threads", [] { return copies(300000); }, 0.5, "3"},
        {"three threads' shares that end within a run of points", [] { return copies(300007); },
         0.5, "3"},
        {"a few voxels among many points", [] { return copies(300000); }, 5.0, "2"},
    };
    for (const cas_grille &c : cas) {
        SCOPED_TRACE(c.nom);
        setenv("OBJET3D_FILS", c.fils, 1);
        std::vector<point> p = c.points();
        EXPECT_EQ(grille_voxels(p, c.cote), grille_par_definition(p, c.cote));
    }
    unsetenv("OBJET3D_FILS");
}

// The choice by its definition: every distance brought down, then the first farthest.
std::vector<point> plus_eloignes_par_definition(const std::vector<point> &p, std::size_t n) {
    point bas = p[0], haut = p[0];
    for (const point &q : p) {
        bas = {std::min(bas.x, q.x), std::min(bas.y, q.y), std::min(bas.z, q.z)};
        haut = {std::max(haut.x, q.x), std::max(haut.y, q.y), std::max(haut.z, q.z)};
    }
    auto d2 = [](const point &a, const point &b) {
        double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
        return dx * dx + dy * dy + dz * dz;
    };
    point milieu{(bas.x + haut.x) / 2, (bas.y + haut.y) / 2, (bas.z + haut.z) / 2};
    std::size_t premier = 0;
    for (std::size_t i = 1; i < p.size(); ++i)
        if (d2(p[i], milieu) > d2(p[premier], milieu))
            premier = i;
    std::vector<point> choisis{p[premier]};
    std::vector<double> d(p.size(), std::numeric_limits<double>::infinity());
    while (choisis.size() < n) {
        for (std::size_t i = 0; i < p.size(); ++i)
            d[i] = std::min(d[i], d2(p[i], choisis.back()));
        std::size_t loin = 0;
        for (std::size_t i = 1; i < p.size(); ++i)
            if (d[i] > d[loin])
                loin = i;
        choisis.push_back(p[loin]);
    }
    return choisis;
}

// A grid of whole numbers: distances tie everywhere, and the first of the farthest must be
// chosen each time, in a count of points that no register width divides.
TEST(reduction, les_plus_eloignes_sont_les_premiers_sur_une_egalite) {
    std::vector<point> p;
    for (int i = 0; i < 1203; ++i)
        p.push_back({double(i % 20), double((i / 20) % 20), double(i / 400)});
    std::vector<point> attendus = plus_eloignes_par_definition(p, 300), r = plus_eloignes(p, 300);
    ASSERT_EQ(r.size(), attendus.size());
    for (std::size_t k = 0; k < r.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(r[k].x, attendus[k].x);
        EXPECT_EQ(r[k].y, attendus[k].y);
        EXPECT_EQ(r[k].z, attendus[k].z);
    }
}

template <class T> void ajouter(std::string &s, T v, bool gros_boutiste = false) {
    char o[sizeof v];
    std::memcpy(o, &v, sizeof v);
    if (gros_boutiste)
        std::reverse(o, o + sizeof v);
    s.append(o, sizeof v);
}

// Point i of the large files: every value exact in a float, none like its neighbours'.
point point_numero(std::size_t i) {
    return {double(i), -2.0 * double(i), 0.5 * double(i % 1000)};
}

// A binary PLY of n points, x, y, z of type `type` among other properties, in either order of
// bytes; `valeur` gives point i (an infinite one where wanted).
template <class T>
std::string ply_binaire(std::size_t n, const char *type, bool gros_boutiste,
                        const std::function<point(std::size_t)> &valeur) {
    std::string t = std::string("ply\nformat ") +
                    (gros_boutiste ? "binary_big_endian" : "binary_little_endian") +
                    " 1.0\nelement vertex " + std::to_string(n) +
                    "\nproperty uchar rouge\nproperty " + type + " z\nproperty int indice\n" +
                    "property " + type + " x\nproperty " + type + " y\nend_header\n";
    for (std::size_t i = 0; i < n; ++i) {
        point p = valeur(i);
        ajouter(t, std::uint8_t(200), gros_boutiste);
        ajouter(t, T(p.z), gros_boutiste);
        ajouter(t, std::int32_t(i), gros_boutiste);
        ajouter(t, T(p.x), gros_boutiste);
        ajouter(t, T(p.y), gros_boutiste);
    }
    return t;
}

// A binary PCD of n points, floats y, rgb, x, z.
std::string pcd_binaire(std::size_t n,
                        const std::function<point(std::size_t)> &valeur = point_numero) {
    std::string t = "VERSION 0.7\nFIELDS y rgb x z\nSIZE 4 4 4 4\nTYPE F U F F\nCOUNT 1 1 1 1\n"
                    "WIDTH " +
                    std::to_string(n) + "\nHEIGHT 1\nPOINTS " + std::to_string(n) +
                    "\nDATA binary\n";
    for (std::size_t i = 0; i < n; ++i) {
        point p = valeur(i);
        ajouter(t, float(p.y));
        ajouter(t, std::uint32_t(0xff00ff));
        ajouter(t, float(p.x));
        ajouter(t, float(p.z));
    }
    return t;
}

struct cas_binaire {
    const char *nom, *fichier;
    std::function<std::string()> contenu;
    std::size_t points;
    const char *raison; // nullptr: every point read is voulu(i)
    std::function<point(std::size_t)> voulu = point_numero;
};

// Floats 2^24 apart: held from the first point, the second would lose all its bits.
point loin(std::size_t i) {
    return i == 0 ? point{16777216, 0, 0} : point{double(0.1f), double(3e-5f), -7.25};
}

point infini_au_troisieme(std::size_t i) {
    return i == 2 ? point{1, std::numeric_limits<double>::infinity(), 0} : point_numero(i);
}

// Far into a block that several threads decode, in the last one's share.
point infini_au_600000e(std::size_t i) {
    return i == 599999 ? point{1, 2, -std::numeric_limits<double>::infinity()} : point_numero(i);
}

TEST(reduction, les_enregistrements_binaires_se_lisent_en_grand) {
    const std::size_t grand = 700000; // records of 17 to 29 bytes: several buffers of 1 MiB
    const cas_binaire cas[] = {
        {"PLY floats among other properties", "flottants.ply",
         [] { return ply_binaire<float>(5, "float", false, point_numero); }, 5, nullptr},
        {"PLY doubles", "doubles.ply",
         [] { return ply_binaire<double>(5, "double", false, point_numero); }, 5, nullptr},
        {"PLY floats in big-endian order", "gros.ply",
         [] { return ply_binaire<float>(5, "float", true, point_numero); }, 5, nullptr},
        {"PLY floats, larger than the buffer", "grand.ply",
         [&] { return ply_binaire<float>(grand, "float", false, point_numero); }, grand, nullptr},
        {"PLY doubles, larger than the buffer", "grand_doubles.ply",
         [&] { return ply_binaire<double>(grand, "double", false, point_numero); }, grand, nullptr},
        {"PLY float infinite", "infini.ply",
         [] { return ply_binaire<float>(5, "float", false, infini_au_troisieme); }, 0,
         "coordonnée non finie au point 3"},
        {"PLY float infinite, far into a large file", "infini_loin.ply",
         [&] { return ply_binaire<float>(grand, "float", false, infini_au_600000e); }, 0,
         "coordonnée non finie au point 600000"},
        {"PLY double infinite", "infini_double.ply",
         [] { return ply_binaire<double>(5, "double", false, infini_au_troisieme); }, 0,
         "coordonnée non finie au point 3"},
        {"PCD floats, x after y", "petit.pcd", [] { return pcd_binaire(5); }, 5, nullptr},
        {"PCD floats, larger than the buffer", "grand.pcd", [&] { return pcd_binaire(grand); },
         grand, nullptr},
        {"PLY floats far apart, kept to the bit", "loin.ply",
         [] { return ply_binaire<float>(2, "float", false, loin); }, 2, nullptr, loin},
        {"PCD floats far apart, kept to the bit", "loin.pcd", [] { return pcd_binaire(2, loin); },
         2, nullptr, loin},
    };
    const std::string dossier = dossier_neuf("reduction_binaires");
    for (const cas_binaire &c : cas) {
        SCOPED_TRACE(c.nom);
        const std::string chemin = dossier + "/" + c.fichier;
        ecrire_texte(chemin, c.contenu());
        try {
            objet_lu o = lire_objet(chemin);
            ASSERT_EQ(c.raison, nullptr) << "read";
            ASSERT_EQ(o.nuage.size(), c.points);
            std::size_t fautes = 0;
            // Floats from the cloud's origin, which these points' steps keep exactly.
            const point z = o.origine;
            for (std::size_t i = 0; i < o.nuage.size() && fautes < 5; ++i) {
                point a = c.voulu(i), r = o.nuage[i];
                if (z.x + r.x != a.x || z.y + r.y != a.y || z.z + r.z != a.z) {
                    ++fautes;
                    ADD_FAILURE() << "point " << i << ": " << r.x << " " << r.y << " " << r.z;
                }
            }
        } catch (const erreur_conversion &e) {
            EXPECT_STREQ(e.what(), c.raison ? c.raison : "(read)");
        }
    }
}

} // namespace
