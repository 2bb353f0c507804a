// The cloud readers (PCD, XYZ and its variants, PTS) on the bytes they are given: what each one
// accepts, the points and the points without a return it counts, what it refuses and why, and
// the same result whatever the number of threads that parse a large text.
#include "conversion.h"
#include "echantillonnage.h"
#include "ecriture_pcd.h"
#include "erreur.h"
#include "formes.h"
#include "lecture.h"
#include "lecture_isolee.h"
#include "nuage_lu.h"
#include "placement.h"

#include <lzf.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

struct cas_lu {
    const char *nom, *fichier;
    std::function<std::string()> contenu;
    std::size_t points, sans_mesure;
    point dernier; // the last point read
};

objet_lu lire(const std::string &fichier, const std::string &contenu) {
    std::string chemin = dossier_neuf("nuages") + "/" + fichier;
    ecrire_texte(chemin, contenu);
    return lire_objet(chemin);
}

TEST(nuages, chaque_lecteur_lit_ses_variantes) {
    const cas_lu cas[] = {
        {"XYZ, commas", "virgules.xyz", [] { return "1,2,3\n4.5,-5,6e1\n"; }, 2, 0, {4.5, -5, 60}},
        {"XYZ, semicolons and tabs",
         "points.xyz",
         [] { return "1;2;3\n4\t5 ; 6\r\n"; },
         2,
         0,
         {4, 5, 6}},
        {"XYZ, a header of names and columns after z",
         "entete.xyz",
         [] { return "X Y Z R G B\n1 2 3 255 0 0\n7 8 9 0 255 0\n"; },
         2,
         0,
         {7, 8, 9}},
        {"XYZ, comments and blank lines",
         "notes.xyz",
         [] { return "//X,Y,Z\n# from a scanner\n\n1 2 3\n  \n+4 5 6\n"; },
         2,
         0,
         {4, 5, 6}},
        {"XYZN, normals read past",
         "normales.xyzn",
         [] { return "1 2 3 0 0 1\n4 5 6 0 1 0\n"; },
         2,
         0,
         {4, 5, 6}},
        {"XYZRGB, points without a return",
         "couleurs.xyzrgb",
         [] { return "1 2 3 9 9 9\nnan nan nan 0 0 0\n4 5 6 1 1 1\n"; },
         2,
         1,
         {4, 5, 6}},
        {"PTS without its count line",
         "sans_compte.pts",
         [] { return "1 2 3 -1200 10 20 30\n4 5 6 -1100 10 20 30\n7 8 9 -1000 1 2 3\n"; },
         3,
         0,
         {7, 8, 9}},
        {"PTS of two blocks",
         "blocs.pts",
         [] { return "2\n1 2 3 0 1 1 1\n4 5 6 0 1 1 1\n1\n7 8 9 0 1 1 1\n"; },
         3,
         0,
         {7, 8, 9}},
        {"PCD ascii, fields in another order with counts",
         "texte.pcd",
         [] {
             std::string t = entete_pcd("rgb z normal y x", "4 4 4 4 4", "U F F F F", "1 1 3 1 1",
                                        4, 3, "ascii");
             for (const sommet &p : scan_4x3())
                 t += "0 " + std::to_string(p[2]) + " 0 0 1 " + std::to_string(p[1]) + " " +
                      std::to_string(p[0]) + "\n";
             return t;
         },
         9,
         3,
         {10.5, 21, -10.5}},
        {"PCD binary, mixed types and sizes",
         "melange.pcd",
         pcd_binaire_melange,
         9,
         3,
         {10.5, 21, -10.5}},
        {"PCD binary_compressed, an organised scan",
         "compresse.pcd",
         [] { return pcd_compresse(false, false); },
         9,
         3,
         {10.5, 21, -10.5}},
    };
    for (const cas_lu &c : cas) {
        SCOPED_TRACE(c.nom);
        objet_lu o;
        try {
            o = lire(c.fichier, c.contenu());
        } catch (const erreur_conversion &e) {
            ADD_FAILURE() << "refused: " << e.what();
            continue;
        }
        EXPECT_EQ(o.nuage.size(), c.points);
        EXPECT_EQ(o.sans_mesure, c.sans_mesure);
        EXPECT_FALSE(o.maillage);
        ASSERT_FALSE(o.nuage.empty());
        // Held from the cloud's origin: these small coordinates keep every bit.
        const point dernier = o.nuage[o.nuage.size() - 1];
        EXPECT_EQ(o.origine.x + dernier.x, c.dernier.x);
        EXPECT_EQ(o.origine.y + dernier.y, c.dernier.y);
        EXPECT_EQ(o.origine.z + dernier.z, c.dernier.z);
    }
}

struct cas_refus_nuage {
    const char *nom, *fichier;
    std::function<std::string()> contenu;
    const char *raison;
};

TEST(nuages, chaque_lecteur_refuse_un_fichier_mal_forme_en_disant_pourquoi) {
    const std::string pcd_trois = entete_pcd("x y z", "4 4 4", "F F F", "1 1 1", 3, 1, "ascii");
    const cas_refus_nuage cas[] = {
        {"XYZ, a word among the numbers", "mot.xyz", [] { return "1 2 3\n4 5 six\n"; },
         "ligne 2 : nombre illisible (« six »)"},
        {"XYZ, two values", "deux.xyz", [] { return "1 2 3\n4 5\n"; },
         "ligne 2 : deux valeurs, il faut x, y et z"},
        {"XYZ, names past the first line", "noms.xyz", [] { return "x y z\n1 2 3\nx y z\n"; },
         "ligne 3 : nombre illisible (« x »)"},
        {"XYZ, a NUL byte", "binaire.xyz", [] { return std::string("1 2 3\n4 5 6\n\0\0\0", 15); },
         "ligne 3 : octet nul : ce n'est pas un texte"},
        {"XYZ, infinite", "inf.xyz", [] { return "1 2 3\nnan 0 0\n1 inf 2\n"; },
         "coordonnée non finie au point 3"},
        {"PTS, one value that is no count", "compte.pts", [] { return "2.5\n1 2 3\n"; },
         "ligne 1 : une seule valeur, il faut x, y et z"},
        {"PCD, a count far beyond the bytes", "tronque.pcd",
         [] { return entete_pcd("x y z", "4 4 4", "F F F", "1 1 1", 1000000, 1000, "binary"); },
         "illisible au format PCD (fichier tronqué : 1000000000 points de 12 octets annoncés, 0 "
         "octets de données)"},
        {"PCD, a decompressed size that is not the points'", "taille.pcd",
         [] { return pcd_compresse(true, false); },
         "illisible au format PCD (1073741824 octets décompressés annoncés, il en faut 192)"},
        {"PCD, damaged compressed data", "abime.pcd", [] { return pcd_compresse(false, true); },
         "illisible au format PCD (données compressées corrompues)"},
        {"PCD, POINTS not WIDTH x HEIGHT", "points.pcd",
         [&] {
             std::string t = pcd_trois;
             t.replace(t.find("POINTS 3"), 8, "POINTS 4");
             return t + "1 2 3\n4 5 6\n7 8 9\n";
         },
         "illisible au format PCD (POINTS 4 mais WIDTH × HEIGHT = 3)"},
        {"PCD, no z", "sans_z.pcd",
         [] { return entete_pcd("x y t", "4 4 4", "F F F", "1 1 1", 1, 1, "ascii") + "1 2 3\n"; },
         "illisible au format PCD (pas de champ x, y et z)"},
        {"PCD, a float of two bytes", "demi.pcd",
         [] {
             return entete_pcd("x y z", "4 4 2", "F F F", "1 1 1", 1, 1, "binary") + "1234567890";
         },
         "illisible au format PCD (champ z : type F de taille 2)"},
        {"PCD, fewer lines than points", "court.pcd", [&] { return pcd_trois + "1 2 3\n4 5 6\n"; },
         "illisible au format PCD (3 points annoncés, 2 lignes de points)"},
        {"PCD, a short line", "ligne.pcd", [&] { return pcd_trois + "1 2 3\n4 5\n7 8 9\n"; },
         "ligne 13 : 2 valeurs, il en faut 3"},
        {"PCD, no DATA", "sans_donnees.pcd",
         [] { return "VERSION 0.7\nFIELDS x y z\nSIZE 4 4 4\nTYPE F F F\n"; },
         "illisible au format PCD (en-tête sans DATA)"},
        {"PCD, an unknown encoding", "codage.pcd",
         [&] {
             std::string t = pcd_trois;
             t.replace(t.find("ascii"), 5, "binary_lz4");
             return t;
         },
         "illisible au format PCD (ligne 11 : DATA « binary_lz4 » inconnu)"},
    };
    for (const cas_refus_nuage &c : cas) {
        SCOPED_TRACE(c.nom);
        try {
            lire(c.fichier, c.contenu());
            ADD_FAILURE() << "accepted";
        } catch (const erreur_conversion &e) {
            EXPECT_STREQ(e.what(), c.raison);
        }
    }
}

// A text of several blocks of 16 MiB, each cut into runs that threads parse apart: the points,
// their order, the points without a return and the line of the first fault are the same with
// one thread and with several.
TEST(nuages, un_grand_texte_se_lit_de_meme_quel_que_soit_le_nombre_de_fils) {
    const int lignes = 1500000; // about 40 MB
    std::string texte, faute;
    texte.reserve(std::size_t(lignes) * 28);
    for (int i = 0; i < lignes; ++i)
        texte += i % 1000 == 999 ? "nan nan nan\n"
                                 : std::to_string(i) + ".25 " + std::to_string(i % 977) + " -" +
                                       std::to_string(i % 13) + ".5\n";
    std::string dossier = dossier_neuf("nuages_fils");
    ecrire_texte(dossier + "/grand.xyz", texte);
    // The last line wrong: its number counts every line of every block and run before it.
    ecrire_texte(dossier + "/faute.xyz", texte + "1 2 trois\n");
    std::vector<point_f> premiers;
    for (const char *fils : {"1", "2", "7"}) {
        SCOPED_TRACE(std::string("threads: ") + fils);
        setenv("OBJET3D_FILS", fils, 1);
        objet_lu o = lire_objet(dossier + "/grand.xyz");
        EXPECT_EQ(o.sans_mesure, std::size_t(lignes / 1000));
        ASSERT_EQ(o.nuage.size(), std::size_t(lignes - lignes / 1000));
        // The 1235803rd line, past 1235 NaN lines, from the first line's point.
        EXPECT_EQ(o.origine.x, 0.25);
        EXPECT_EQ(o.nuage[1234567].x, 1235802.0);
        if (premiers.empty())
            premiers = o.nuage.tous();
        EXPECT_TRUE(std::equal(premiers.begin(), premiers.end(), o.nuage.tous().begin(),
                               [](const point_f &a, const point_f &b) {
                                   return a.x == b.x && a.y == b.y && a.z == b.z;
                               }));
        try {
            lire_objet(dossier + "/faute.xyz");
            ADD_FAILURE() << "accepted";
        } catch (const erreur_conversion &e) {
            EXPECT_STREQ(e.what(), "ligne 1500001 : nombre illisible (« trois »)");
        }
    }
    unsetenv("OBJET3D_FILS");
}

struct cas_reduction {
    const char *nom;
    std::function<std::vector<point>()> points;
    const char *raison; // nullptr: 1065 points come out
};

// `fois` copies of the points of a grid of `cote` x `cote` cells of side `pas` from `o`, in a
// row per cell (0 0 0 0 ... then 1 0 0 1 ...: no cloud comes sorted this way).
std::vector<point> grappes(int distincts, int fois, double pas, point o) {
    std::vector<point> p;
    for (int i = 0; i < distincts; ++i)
        for (int k = 0; k < fois; ++k)
            p.push_back({o.x + pas * (i % 40), o.y + pas * (i / 40), o.z});
    return p;
}

std::vector<point> sphere(int n, double r, point o) {
    std::vector<point> p;
    for (const sommet &s : sphere_fibonacci(n, r))
        p.push_back({o.x + s[0], o.y + s[1], o.z + s[2]});
    return p;
}

// The thinning of a cloud to a car's 1065 points, past the 34,080 points below which it picks
// among all the points: the count it gives when it refuses is the true one however small the
// voxels must get, and a stray point far from the rest, which would shrink the rest to a dot, is
// refused rather than converted into a car of a few repeated points.
TEST(nuages, la_reduction_compte_juste_et_refuse_les_points_isoles) {
    const cas_reduction cas[] = {
        {"1,000 distinct points written 40 times",
         [] {
             return grappes(1000, 40, 1, {0, 0, 0});
         },
         "1000 points distincts seulement, il en faut 1065 (aucun point n'est répété)"},
        {"500 distinct points 1e-7 apart written 71 times",
         [] {
             return grappes(500, 71, 1e-7, {3, 4, 5});
         },
         "500 points distincts seulement, il en faut 1065 (aucun point n'est répété)"},
        {"a stray point 10^6 from a 3000-point cloud",
         [] {
             std::vector<point> p = sphere(3000, 1, {0, 0, 0});
             p.push_back({1e6, 0, 0});
             return p;
         },
         "1 point isolé, à plus de 100 fois la taille du reste de l'objet, le réduirait à un "
         "point : ôtez-le de la source"},
        {"a scan in map coordinates and two 0 0 0 markers",
         [] {
             std::vector<point> p = sphere(100000, 50, {500000, 5000000, 100});
             p.insert(p.begin() + 5000, point{0, 0, 0});
             p.push_back({0, 0, 0});
             return p;
         },
         "2 points isolés, à plus de 100 fois la taille du reste de l'objet, le réduiraient à un "
         "point : ôtez-les de la source"},
        {"a scan in map coordinates",
         [] {
             return sphere(100000, 50, {500000, 5000000, 100});
         },
         nullptr},
        {"40,001 distinct points",
         [] {
             return grappes(40001, 1, 0.5, {0, 0, 0});
         },
         nullptr},
    };
    for (const cas_reduction &c : cas) {
        SCOPED_TRACE(c.nom);
        try {
            std::vector<point> r = reduire_nuage(c.points(), 1065);
            EXPECT_EQ(c.raison, nullptr) << "converted";
            EXPECT_EQ(r.size(), 1065u);
        } catch (const erreur_conversion &e) {
            EXPECT_STREQ(e.what(), c.raison ? c.raison : "(converted)");
        }
    }
}

// Two clusters of 1,100 distinct points 1e-7 apart, 40 copies of each, a unit apart: voxels
// small enough to part the points number more than 2^21 along an axis, and none of them may fold
// into another: each cluster keeps a fair share of the points.
TEST(nuages, des_voxels_minuscules_ne_se_confondent_pas) {
    std::vector<point> p = grappes(1100, 40, 1e-7, {0, 0, 0}),
                       b = grappes(1100, 40, 1e-7, {1, 1, 0});
    p.insert(p.end(), b.begin(), b.end());
    std::vector<point> r = reduire_nuage(p, 1065);
    ASSERT_EQ(r.size(), 1065u);
    std::size_t dans_b = 0;
    for (const point &q : r)
        dans_b += q.x > 0.5;
    EXPECT_GT(dans_b, 1065u / 4);
    EXPECT_LT(dans_b, 1065u * 3 / 4);
}

// An organised scan of 5000 x 4000 points, 40 % without a return, compressed over 20 times:
// the reading's budget, set from the file's size alone, would be far below its 320 MB of
// decompressed data and 12 million points; it is set from the header's counts.
TEST(nuages, un_pcd_compresse_a_le_budget_de_ce_que_son_en_tete_annonce) {
    const int largeur = 5000, hauteur = 4000, n = largeur * hauteur;
    std::string clair;
    clair.reserve(std::size_t(n) * 16);
    for (int axe = 0; axe < 3; ++axe)
        for (int i = 0; i < n; ++i) {
            int c = i % largeur, r = i / largeur;
            float v = r % 5 < 2  ? NAN
                      : axe == 0 ? float(c / 50)
                      : axe == 1 ? float(r) * 0.01f
                                 : 0.0f;
            ajouter(clair, v);
        }
    clair.append(std::size_t(n) * 4, '\x7f');
    std::string compresse(clair.size() / 20, '\0');
    unsigned taille = lzf_compress(clair.data(), unsigned(clair.size()), &compresse[0],
                                   unsigned(compresse.size()));
    ASSERT_GT(taille, 0u);
    compresse.resize(taille);
    std::string t = entete_pcd("x y z rgb", "4 4 4 4", "F F F U", "1 1 1 1", largeur, hauteur,
                               "binary_compressed");
    ajouter(t, std::uint32_t(taille));
    ajouter(t, std::uint32_t(clair.size()));
    clair = {};
    std::string chemin = dossier_neuf("nuages_budget") + "/scan.pcd";
    ecrire_texte(chemin, t + compresse);

    entree_verifiee entree = verifier_entree(chemin);
    points_lus lus = lire_objet_isole(entree, limites_pour(entree), false, [](objet_lu &o) {
        return points_de_l_objet(o, 1065, false);
    });
    EXPECT_EQ(lus.points.size(), 1065u);
    EXPECT_EQ(lus.sans_mesure, std::size_t(n) * 2 / 5);
}

} // namespace

struct cas_nuage_lu {
    const char *nom;
    bool origine_nulle;
    std::vector<point> points;
    point origine, bas, haut;
    bool deborde;
};

// A cloud's points held as floats from its origin: the first point, or zero for float records;
// its box from that origin; a point beyond a float's reach marks the cloud, which the check of
// its extent then refuses, and no infinity is kept.
TEST(nuages, un_nuage_se_garde_en_flottants_depuis_son_origine) {
    const float plus_grand = std::numeric_limits<float>::max();
    const cas_nuage_lu cas[] = {
        {"survey coordinates, from the first point",
         false,
         {{4200000.5, 5300000, -3}, {4200001.75, 5299998, -1}, {4199999.5, 5300001, -2}},
         {4200000.5, 5300000, -3},
         {-1, -2, 0},
         {1.25, 1, 2},
         false},
        {"floats, from zero",
         true,
         {{5, 6, 7}, {8, 9.5, 10}},
         {0, 0, 0},
         {5, 6, 7},
         {8, 9.5, 10},
         false},
        {"beyond a float's reach",
         false,
         {{0, 0, 0}, {1e39, 0, -1e39}},
         {0, 0, 0},
         {0, 0, -plus_grand},
         {plus_grand, 0, 0},
         true},
    };
    for (const cas_nuage_lu &c : cas) {
        SCOPED_TRACE(c.nom);
        nuage_lu n;
        if (c.origine_nulle)
            n.origine_nulle();
        for (const point &p : c.points)
            n.ajouter(p.x, p.y, p.z);
        ASSERT_EQ(n.size(), c.points.size());
        EXPECT_EQ(n.origine().x, c.origine.x);
        EXPECT_EQ(n.origine().y, c.origine.y);
        EXPECT_EQ(n.origine().z, c.origine.z);
        for (std::size_t i = 0; i < n.size(); ++i) {
            const point p = n[i];
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << i;
            if (!c.deborde) {
                EXPECT_EQ(p.x + c.origine.x, c.points[i].x) << i;
                EXPECT_EQ(p.y + c.origine.y, c.points[i].y) << i;
                EXPECT_EQ(p.z + c.origine.z, c.points[i].z) << i;
            }
        }
        const point bas = n.bas(), haut = n.haut();
        EXPECT_TRUE(bas.x == c.bas.x && bas.y == c.bas.y && bas.z == c.bas.z)
            << bas.x << " " << bas.y << " " << bas.z;
        EXPECT_TRUE(haut.x == c.haut.x && haut.y == c.haut.y && haut.z == c.haut.z)
            << haut.x << " " << haut.y << " " << haut.z;
        EXPECT_EQ(n.deborde_des_flottants(), c.deborde);
        try {
            verifier_etendue(n);
            EXPECT_FALSE(c.deborde) << "accepted";
        } catch (const erreur_conversion &e) {
            EXPECT_TRUE(c.deborde) << e.what();
            EXPECT_STREQ(e.what(), "coordonnées trop grandes : l'étendue de l'objet déborde");
        }
    }
}
