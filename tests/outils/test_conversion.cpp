// The converter on shapes whose every point is known: counts, positions, spread, axes, size and
// the stability of its bytes.
#include "formes.h"
#include "lancement.h"
#include "mesures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>

namespace {

fin_programme convertir(const std::string &dossier, const std::vector<std::string> &arguments,
                        const variables &env = {}) {
    return lancer(OUTIL_CONVERTIR, arguments, dossier, 60, env);
}

// Converts `entree` in `dossier` into voiture1.txt and reads it back; fails the test on an error.
std::vector<sommet> converti(const std::string &dossier, std::vector<std::string> arguments,
                             std::string *octets = nullptr, const variables &env = {}) {
    fin_programme fin = convertir(dossier, arguments, env);
    EXPECT_EQ(fin.statut, 0) << fin.erreur;
    EXPECT_EQ(fin.erreur, ""); // no progress bar or library chatter when stderr is no terminal
    if (octets)
        *octets = lire_texte(dossier + "/" + arguments.back());
    return lire_voiture(dossier + "/" + arguments.back());
}

double rayon(const sommet &p) {
    return std::hypot(p[0], p[1], p[2]);
}

std::uint64_t fnv1a(const std::string &octets) {
    std::uint64_t h = 14695981039346656037ull;
    for (char c : octets)
        h = (h ^ std::uint8_t(c)) * 1099511628211ull;
    return h;
}

struct cas_nuage {
    const char *fichier;
    format_nuage format;
};

TEST(conversion, un_nuage_de_sphere_donne_les_memes_octets_dans_chaque_format) {
    const cas_nuage cas[] = {{"sphere.xyz", format_nuage::xyz},
                             {"sphere.pts", format_nuage::pts},
                             {"sphere.pcd", format_nuage::pcd},
                             {"sphere_texte.ply", format_nuage::ply_texte},
                             {"sphere_binaire.ply", format_nuage::ply_binaire}};
    std::string dossier = dossier_neuf("formats_nuage");
    std::string premiers;
    for (const cas_nuage &c : cas) {
        SCOPED_TRACE(c.fichier);
        ecrire_nuage(dossier + "/" + c.fichier, sphere_fibonacci(5000, 3), c.format);
        std::string octets;
        // The same up axis for all: each format's own default differs.
        std::vector<sommet> points =
            converti(dossier, {"--haut", "y", c.fichier, "voiture1.txt"}, &octets);
        ASSERT_EQ(points.size(), 1065u);
        EXPECT_NEAR(plus_grand_cote(points), 2000, 0.011);
        // Centred and scaled so that the longest side is 250 screen units: radius 1000 eighths,
        // a little more as the chosen points need not reach the sphere's very poles.
        for (const sommet &p : points)
            ASSERT_NEAR(rayon(p), 1001, 2) << p[0] << " " << p[1] << " " << p[2];
        std::vector<double> voisins = plus_proches_voisins(points);
        EXPECT_GT(minimum(voisins), 0.6 * moyenne(voisins));
        if (premiers.empty())
            premiers = octets;
        EXPECT_EQ(octets, premiers);
    }
    std::string encore;
    converti(dossier, {"--haut", "y", "sphere.xyz", "voiture1.txt"}, &encore);
    EXPECT_EQ(encore, premiers);
    // The bytes written on Debian 12 and 13 alike: the sampling uses no generator, distribution
    // or rounding that changes with the standard library or the reading library's release.
    EXPECT_EQ(fnv1a(premiers), 0xfb8b7c4e2f5a0459ull) << std::hex << fnv1a(premiers);
}

TEST(conversion, le_modele_2_a_883_points) {
    std::string dossier = dossier_neuf("modele2");
    ecrire_nuage(dossier + "/sphere.xyz", sphere_fibonacci(3000, 1), format_nuage::xyz);
    EXPECT_EQ(converti(dossier, {"--modele", "2", "sphere.xyz", "voiture2.txt"}).size(), 883u);
}

struct cas_maillage {
    const char *fichier;
    format_maillage format;
};

// The side x = 0 of the box is cut into 128 triangles, the five others into two each.
TEST(conversion, une_surface_de_boite_est_tiree_selon_l_aire_dans_chaque_format) {
    const cas_maillage cas[] = {
        {"boite.obj", format_maillage::obj}, {"boite.off", format_maillage::off},
        {"boite.stl", format_maillage::stl}, {"boite_binaire.stl", format_maillage::stl_binaire},
        {"boite.ply", format_maillage::ply}, {"boite.gltf", format_maillage::gltf}};
    std::string dossier = dossier_neuf("formats_maillage");
    std::string premiers;
    for (const cas_maillage &c : cas) {
        SCOPED_TRACE(c.fichier);
        ecrire_maillage(dossier + "/" + c.fichier, boite(1, 1, 1, 8), c.format);
        std::string octets;
        // The same up axis for all; the box's corners are exact in every format, single
        // precision included.
        std::vector<sommet> points =
            converti(dossier, {"--haut", "y", c.fichier, "voiture1.txt"}, &octets);
        if (premiers.empty())
            premiers = octets;
        EXPECT_TRUE(octets == premiers) << "the bytes differ from " << cas[0].fichier << "'s";
        ASSERT_EQ(points.size(), 1065u);
        int sur_la_face_decoupee = 0;
        for (const sommet &p : points) {
            double plus_loin = std::max({std::fabs(p[0]), std::fabs(p[1]), std::fabs(p[2])});
            ASSERT_NEAR(plus_loin, 1000, 0.006) << p[0] << " " << p[1] << " " << p[2];
            sur_la_face_decoupee += p[0] < -999.99;
        }
        EXPECT_NEAR(sur_la_face_decoupee / 1065.0, 1 / 6.0, 0.04);
        std::vector<double> voisins = plus_proches_voisins(points);
        EXPECT_GT(minimum(voisins), 0.6 * moyenne(voisins));
    }
    // The points drawn on the surface, pinned as a cloud's are.
    EXPECT_EQ(fnv1a(premiers), 0x9faf240d4ae14c17ull) << std::hex << fnv1a(premiers);
}

// 300,000 points spread over a sphere and as many crowded on the cap z > 0.8 r, a tenth of its
// area: what comes out follows the area, not the density of the scan.
TEST(conversion, un_grand_nuage_dense_par_endroits_est_reparti_selon_l_aire) {
    std::vector<sommet> points = sphere_fibonacci(300000, 1);
    const int dense = 300000;
    for (int i = 0; i < dense; ++i) {
        double z = 1 - 0.2 * (i + 0.5) / dense, r = std::sqrt(1 - z * z), a = i * 2.399963229728653;
        points.push_back({r * std::cos(a), r * std::sin(a), z});
    }
    std::string dossier = dossier_neuf("grand_nuage");
    ecrire_nuage(dossier + "/scan.ply", points, format_nuage::ply_binaire);
    std::string octets, encore;
    std::vector<sommet> sortie = converti(dossier, {"scan.ply", "voiture1.txt"}, &octets);
    ASSERT_EQ(sortie.size(), 1065u);
    int sur_la_calotte = 0;
    for (const sommet &p : sortie) {
        ASSERT_NEAR(rayon(p), 1001, 2);
        sur_la_calotte += -p[2] > 0.8 * 1000; // y up: the source's z comes toward the viewer
    }
    EXPECT_NEAR(sur_la_calotte / 1065.0, 0.1, 0.03);
    std::vector<double> voisins = plus_proches_voisins(sortie);
    EXPECT_GT(minimum(voisins), 0.6 * moyenne(voisins));
    // The thinning's threads each keep a point per voxel, merged into the nearest the voxel's
    // centre: the same bytes however many threads there are.
    for (const char *fils : {"1", "3", "8"}) {
        converti(dossier, {"scan.ply", "voiture1.txt"}, &encore, {{"OBJET3D_FILS", fils}});
        EXPECT_TRUE(encore == octets) << "the bytes differ with " << fils << " threads";
    }
}

struct cas_axes {
    std::vector<std::string> options;
    etendue attendue; // in eighths of a screen unit
};

// The box [0, 1] x [0, 2] x [0, 4], kept at its own origin: each axis of the source lands on
// the viewer's axis that the option says (y down, z away from the viewer), never mirrored.
TEST(conversion, l_axe_haut_la_taille_et_le_centrage) {
    const cas_axes cas[] = {
        {{"--sans-centrage"}, {{0, -1000, -2000}, {500, 0, 0}}},
        {{"--sans-centrage", "--haut", "y", "--taille", "100"}, {{0, -400, -800}, {200, 0, 0}}},
        {{"--sans-centrage", "--haut", "z"}, {{0, -2000, 0}, {500, 0, 1000}}},
        {{"--sans-centrage", "--haut", "x", "--taille", "400"}, {{0, -800, 0}, {1600, 0, 3200}}},
        {{}, {{-250, -500, -1000}, {250, 500, 1000}}},
        {{"--haut", "z", "--taille", "12.5"}, {{-12.5, -50, -25}, {12.5, 50, 25}}},
    };
    std::string dossier = dossier_neuf("axes");
    ecrire_maillage(dossier + "/boite.obj", boite(1, 2, 4), format_maillage::obj);
    for (const cas_axes &c : cas) {
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {"boite.obj", "voiture1.txt"});
        std::string trace;
        for (const std::string &a : arguments)
            trace += a + " ";
        SCOPED_TRACE(trace);
        etendue e = boite_englobante(converti(dossier, arguments));
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(e.bas[k], c.attendue.bas[k], 0.011) << "axis " << k;
            EXPECT_NEAR(e.haut[k], c.attendue.haut[k], 0.011) << "axis " << k;
        }
    }
}

struct cas_repartition {
    const char *nom;
    maillage m;
};

// Each region of a 4 x 4 x 4 grid gets a share of the points within 0.75 to 1.33 times its share
// of the area, a mesh of parts crowded together as well as one of parts apart: the points
// follow the surface's area, not the space it fills.
TEST(conversion, chaque_region_recoit_des_points_selon_son_aire) {
    const cas_repartition cas[] = {
        {"box and radiator", boite_et_radiateur()},
        {"two boxes apart",
         [] {
             maillage m = boite(1, 1, 1);
             maillage petite = deplace(boite(0.5, 0.5, 0.5), {3.5, 0.5, 0.5});
             for (const face &f : petite.faces)
                 m.faces.push_back({f[0] + 24, f[1] + 24, f[2] + 24});
             m.sommets.insert(m.sommets.end(), petite.sommets.begin(), petite.sommets.end());
             return m;
         }()},
        {"box with one side cut fine", boite(1, 1, 1, 8)},
    };
    std::string dossier = dossier_neuf("repartition");
    for (const cas_repartition &c : cas) {
        SCOPED_TRACE(c.nom);
        ecrire_maillage(dossier + "/objet.off", c.m, format_maillage::off);
        std::vector<sommet> points =
            converti(dossier, {"--haut", "y", "objet.off", "voiture1.txt"});
        for (sommet &p : points) // back to the source's axes
            p = {p[0], -p[1], -p[2]};
        // The regions holding at least the mean share of the area (16 points or more): below,
        // one point more or less moves the ratio by more than a tenth.
        ecart_aire e = repartition_par_region(points, c.m, 1.0 / 64);
        EXPECT_GE(e.regions, 16);
        EXPECT_GE(e.plus_bas, 0.75);
        EXPECT_LE(e.plus_haut, 1.33);
    }
}

// A 10 x 6 x 3 mesh moved to map coordinates (a UTM easting and northing): every coordinate is
// a multiple of 1/1024 both near the origin and far from it, so the files hold the same shape
// exactly, and the car file must hold the same bytes. Single precision would snap the far copy
// to half-metre steps.
TEST(conversion, un_maillage_loin_de_l_origine_donne_les_memes_octets) {
    const cas_maillage cas[] = {{"objet.obj", format_maillage::obj},
                                {"objet.off", format_maillage::off},
                                {"objet.stl", format_maillage::stl},
                                {"objet.ply", format_maillage::ply}};
    maillage pres = boite_et_radiateur();
    for (sommet &s : pres.sommets)
        s = {s[0] * 2.5, s[1] * 3, s[2] * 1.5};
    maillage loin = deplace(pres, {4200000.5, 5300000.25, 120});
    std::string dossier = dossier_neuf("loin");
    for (const cas_maillage &c : cas) {
        SCOPED_TRACE(c.fichier);
        std::string octets_pres, octets_loin;
        ecrire_maillage(dossier + "/" + c.fichier, pres, c.format);
        converti(dossier, {c.fichier, "pres.txt"}, &octets_pres);
        ecrire_maillage(dossier + "/" + c.fichier, loin, c.format);
        converti(dossier, {c.fichier, "loin.txt"}, &octets_loin);
        EXPECT_EQ(octets_loin, octets_pres);
        EXPECT_EQ(lire_voiture(dossier + "/loin.txt").size(), 1065u);
    }
}

struct cas_haut {
    const char *fichier;
    format_maillage format;
    etendue attendue; // the box [0, 1] x [0, 2] x [0, 4], kept at its own origin, in eighths
};

// Without --haut, each format's own convention: z up for STL, y up for the others.
TEST(conversion, l_axe_haut_par_defaut_suit_le_format) {
    const etendue y_haut{{0, -1000, -2000}, {500, 0, 0}}, z_haut{{0, -2000, 0}, {500, 0, 1000}};
    const cas_haut cas[] = {{"boite.obj", format_maillage::obj, y_haut},
                            {"boite.off", format_maillage::off, y_haut},
                            {"boite.ply", format_maillage::ply, y_haut},
                            {"boite.gltf", format_maillage::gltf, y_haut},
                            {"boite.stl", format_maillage::stl, z_haut},
                            {"BOITE.STL", format_maillage::stl_binaire, z_haut}};
    std::string dossier = dossier_neuf("haut");
    for (const cas_haut &c : cas) {
        SCOPED_TRACE(c.fichier);
        ecrire_maillage(dossier + "/" + c.fichier, boite(1, 2, 4), c.format);
        etendue e = boite_englobante(converti(dossier, {"--sans-centrage", c.fichier, "v.txt"}));
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(e.bas[k], c.attendue.bas[k], 0.011) << "axis " << k;
            EXPECT_NEAR(e.haut[k], c.attendue.haut[k], 0.011) << "axis " << k;
        }
    }
    // The scans' formats: z up; the XYZ of normals or of colours too (their three numbers
    // after the point's are read past).
    std::vector<sommet> coins;
    for (const sommet &s : boite(1, 2, 4, 40).sommets)
        coins.push_back(s);
    auto six_nombres = [&coins](const std::string &chemin) {
        std::string t;
        for (const sommet &p : coins)
            t += std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]) +
                 " 0 0 1\n";
        ecrire_texte(chemin, t);
    };
    const std::pair<const char *, std::function<void(const std::string &)>> scans[] = {
        {"boite.xyz", [&](const std::string &c) { ecrire_nuage(c, coins, format_nuage::xyz); }},
        {"boite.pts", [&](const std::string &c) { ecrire_nuage(c, coins, format_nuage::pts); }},
        {"boite.pcd", [&](const std::string &c) { ecrire_nuage(c, coins, format_nuage::pcd); }},
        {"boite.xyzn", six_nombres},
        {"boite.xyzrgb", six_nombres},
    };
    for (const auto &[f, ecrire] : scans) {
        SCOPED_TRACE(f);
        ecrire(dossier + "/" + f);
        etendue e = boite_englobante(converti(dossier, {"--sans-centrage", f, "v.txt"}));
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(e.bas[k], z_haut.bas[k], 0.011) << "axis " << k;
            EXPECT_NEAR(e.haut[k], z_haut.haut[k], 0.011) << "axis " << k;
        }
    }
}

} // namespace
