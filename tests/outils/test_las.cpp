// The LAS reader on files written here: every version and point format, the records it reads
// past, survey coordinates, what it refuses and why; and the converter on a LAS scan against
// the same points given as a PLY.
#include "ecriture_las.h"
#include "erreur.h"
#include "formes.h"
#include "lancement.h"
#include "lecture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>

namespace {

// The coordinates the format defines: the integer times the scale, plus the offset.
std::vector<point> attendus(const fichier_las &l) {
    std::vector<point> p;
    for (const entiers &e : l.points)
        p.push_back({double(e[0]) * l.echelle[0] + l.decalage[0],
                     double(e[1]) * l.echelle[1] + l.decalage[1],
                     double(e[2]) * l.echelle[2] + l.decalage[2]});
    return p;
}

objet_lu lu(const std::string &octets, const std::string &nom = "scan.las") {
    std::string chemin = dossier_neuf("las") + "/" + nom;
    ecrire_texte(chemin, octets);
    return lire_objet(chemin);
}

void memes_points(const objet_lu &o, const std::vector<point> &voulus) {
    EXPECT_FALSE(o.maillage);
    ASSERT_EQ(o.sommets.size(), voulus.size());
    for (std::size_t i = 0; i < voulus.size(); ++i) {
        SCOPED_TRACE("point " + std::to_string(i + 1));
        EXPECT_EQ(o.sommets[i].x, voulus[i].x);
        EXPECT_EQ(o.sommets[i].y, voulus[i].y);
        EXPECT_EQ(o.sommets[i].z, voulus[i].z);
    }
}

TEST(las, chaque_version_et_chaque_format_de_points_se_lit) {
    for (int mineure = 0; mineure <= 4; ++mineure)
        for (int format = 0; format <= 10; ++format) {
            SCOPED_TRACE("LAS 1." + std::to_string(mineure) + ", format " + std::to_string(format));
            fichier_las l;
            l.mineure = mineure;
            l.format = format;
            memes_points(lu(octets_las(l)), attendus(l));
        }
}

struct cas_lu {
    const char *nom;
    std::function<void(fichier_las &)> changer;
};

// What lies around the points, that the reader must pass over and not take for points.
TEST(las, ce_qui_entoure_les_points_est_passe) {
    const cas_lu cas[] = {
        {"variable-length records", [](fichier_las &l) { l.vlr = 3; }},
        {"extra bytes in each record", [](fichier_las &l) { l.octets_en_plus = 13; }},
        {"a header block larger than its version's", [](fichier_las &l) { l.entete_en_plus = 21; }},
        {"all three, in 1.4",
         [](fichier_las &l) {
             l.mineure = 4;
             l.format = 7;
             l.vlr = 2;
             l.octets_en_plus = 5;
             l.entete_en_plus = 8;
         }},
        {"bytes after the points", [](fichier_las &l) { l.apres_points = 63; }},
        {"1.4, format 1, only the 64-bit count",
         [](fichier_las &l) {
             l.mineure = 4;
             l.format = 1;
             l.ancien_compte = false;
         }},
        {"records of 64 KiB", [](fichier_las &l) { l.octets_en_plus = 65535 - 20; }},
    };
    for (const cas_lu &c : cas) {
        SCOPED_TRACE(c.nom);
        fichier_las l;
        c.changer(l);
        memes_points(lu(octets_las(l)), attendus(l));
    }
}

// 1.4 keeps the old 32-bit count beside the 64-bit one: when both are set and disagree, the
// 64-bit one is taken, as the format's own tools do.
TEST(las, en_1_4_le_compte_de_64_bits_l_emporte) {
    fichier_las l;
    l.mineure = 4;
    std::string o = octets_las(l);
    poser(o, ancien_compte_a, 2, 4);
    EXPECT_EQ(lu(o).sommets.size(), quelques_points.size());
    // Before 1.4 there is only the 32-bit count: fewer points announced than there are bytes for.
    l.mineure = 3;
    o = octets_las(l);
    poser(o, ancien_compte_a, 2, 4);
    EXPECT_EQ(lu(o).sommets.size(), 2u);
}

// Survey coordinates are millions of metres with millimetres kept: single precision would snap
// them to half-metre steps.
TEST(las, les_coordonnees_d_un_releve_gardent_leurs_millimetres) {
    fichier_las l;
    l.echelle = {0.001, 0.001, 0.001};
    l.decalage = {4200000, 5300000, 100};
    l.points = {{123456, 654321, 20005}, {-1, -2, -3}};
    objet_lu o = lu(octets_las(l));
    ASSERT_EQ(o.sommets.size(), 2u);
    EXPECT_NEAR(o.sommets[0].x, 4200123.456, 1e-6);
    EXPECT_NEAR(o.sommets[0].y, 5300654.321, 1e-6);
    EXPECT_NEAR(o.sommets[0].z, 120.005, 1e-9);
    EXPECT_NEAR(o.sommets[1].x, 4199999.999, 1e-6);
    EXPECT_NEAR(o.sommets[1].y, 5299999.998, 1e-6);
    EXPECT_NEAR(o.sommets[1].z, 99.997, 1e-9);
}

struct cas_refus {
    const char *nom;
    std::function<std::string()> octets;
    const char *raison; // a part of the message
    const char *fichier = "scan.las";
};

std::string un_las(int mineure = 2, int format = 0) {
    fichier_las l;
    l.mineure = mineure;
    l.format = format;
    return octets_las(l);
}

std::string avec(std::string o, std::size_t ou, std::uint64_t v, int octets) {
    poser(o, ou, v, octets);
    return o;
}

std::string avec_reel(std::string o, std::size_t ou, double v) {
    poser_reel(o, ou, v);
    return o;
}

const char *const laz = "LAS compressé (LAZ), que ce convertisseur ne lit pas : décompressez-le "
                        "d'abord, par exemple avec « laszip -i fichier.laz -o fichier.las » "
                        "(LAStools)";

TEST(las, les_fichiers_invalides_sont_refuses_avec_leur_raison) {
    const double nan = std::numeric_limits<double>::quiet_NaN(),
                 infini = std::numeric_limits<double>::infinity();
    const std::size_t points_1_2 = 227; // where the points of un_las() start
    const cas_refus cas[] = {
        {"another signature", [] { return "LASG" + un_las().substr(4); },
         "pas de signature « LASF »"},
        {"a text file", [] { return std::string("1 2 3\n4 5 6\n"); }, "pas de signature"},
        {"cut in the 1.0 header", [] { return un_las().substr(0, 200); },
         "fichier tronqué dans l'en-tête"},
        {"cut in the 1.4 header", [] { return un_las(4).substr(0, 300); },
         "fichier tronqué dans l'en-tête"},
        {"version 2.2", [] { return avec(un_las(), 24, 2, 1); },
         "version 2.2 inconnue : lues de 1.0 à 1.4"},
        {"version 1.5", [] { return avec(un_las(), 25, 5, 1); }, "version 1.5 inconnue"},
        {"a 1.4 header said to be of 1.2's size",
         [] { return avec(un_las(4), taille_entete_a, 227, 2); },
         "en-tête de 227 octets, moins que les 375 de la version 1.4"},
        {"points said to start inside the header",
         [] { return avec(un_las(), debut_points_a, 100, 4); },
         "points annoncés à l'octet 100, dans l'en-tête de 227 octets"},
        {"points said to start beyond the file",
         [] { return avec(un_las(), debut_points_a, 4000000000u, 4); },
         "points annoncés à l'octet 4000000000, au-delà des"},
        {"records shorter than their format's",
         [] { return avec(un_las(2, 3), taille_point_a, 33, 2); },
         "points de 33 octets, moins que les 34 du format 3"},
        {"records of no byte", [] { return avec(un_las(), taille_point_a, 0, 2); },
         "points de 0 octets, moins que les 20 du format 0"},
        {"point format 11", [] { return avec(un_las(), format_a, 11, 1); },
         "format de points 11 inconnu : lus de 0 à 10"},
        {"the last point cut", [] { return un_las().substr(0, points_1_2 + 5 * 20 - 1); },
         "fichier tronqué : 5 points annoncés, 4 présents"},
        {"a 32-bit count of four billion",
         [] { return avec(un_las(), ancien_compte_a, 0xFFFFFFFFu, 4); },
         "fichier tronqué : 4294967295 points annoncés, 5 présents"},
        {"a 64-bit count of 2^63",
         [] { return avec(un_las(4, 6), compte_64_a, std::uint64_t(1) << 63, 8); },
         "fichier tronqué : 9223372036854775808 points annoncés, 5 présents"},
        {"no point", [] { return avec(un_las(), ancien_compte_a, 0, 4); }, "aucun point"},
        {"a zero scale", [] { return avec_reel(un_las(), echelles_a + 8, 0); },
         "échelle nulle ou non finie, ou décalage non fini, en y"},
        {"a NaN scale", [nan] { return avec_reel(un_las(), echelles_a + 16, nan); },
         "échelle nulle ou non finie, ou décalage non fini, en z"},
        {"an infinite offset", [infini] { return avec_reel(un_las(), decalages_a, infini); },
         "échelle nulle ou non finie, ou décalage non fini, en x"},
        {"a coordinate beyond a double", [] { return avec_reel(un_las(), echelles_a, 1e300); },
         "coordonnée non finie au point 3"},
        {"compressed: format bit 7", [] { return avec(un_las(), format_a, 0x80 | 1, 1); }, laz},
        {"compressed: format bit 6", [] { return avec(un_las(1, 0), format_a, 0x40, 1); }, laz},
        {"a .laz file", [] { return un_las(); }, laz, "scan.laz"},
        {"a .LAZ file", [] { return un_las(); }, laz, "SCAN.LAZ"},
    };
    for (const cas_refus &c : cas) {
        SCOPED_TRACE(c.nom);
        try {
            lu(c.octets(), c.fichier);
            ADD_FAILURE() << "read";
        } catch (const erreur_conversion &e) {
            EXPECT_NE(std::string(e.what()).find(c.raison), std::string::npos) << e.what();
        }
    }
}

// The converter's one line for a LAZ file, before it reads anything of it.
TEST(las, un_laz_est_refuse_en_une_ligne_qui_dit_comment_le_decompresser) {
    std::string dossier = dossier_neuf("laz");
    ecrire_texte(dossier + "/scan.laz", un_las());
    fin_programme fin = lancer(OUTIL_CONVERTIR, {"scan.laz", "voiture1.txt"}, dossier);
    EXPECT_EQ(fin.statut, 1);
    EXPECT_EQ(fin.erreur, "scan.laz : " + std::string(laz) + "\n");
}

// A scan of a sphere on a millimetre grid: the same integers as LAS, around zero and in survey
// coordinates, and the same coordinates as a PLY; the converter's bytes must be the same, with
// z up by default for LAS as for the other scans' formats.
TEST(las, un_scan_las_donne_les_octets_du_meme_scan_en_ply) {
    fichier_las l;
    l.format = 3;
    l.echelle = {0.001, 0.001, 0.001};
    l.decalage = {0, 0, 0};
    l.points.clear();
    for (const sommet &p : sphere_fibonacci(5000, 3))
        l.points.push_back({std::int32_t(std::lround(p[0] * 1000)),
                            std::int32_t(std::lround(p[1] * 1000)),
                            std::int32_t(std::lround(p[2] * 1000))});
    std::vector<sommet> memes;
    for (const point &p : attendus(l))
        memes.push_back({p.x, p.y, p.z});
    std::string dossier = dossier_neuf("las_ply");
    ecrire_nuage(dossier + "/scan.ply", memes, format_nuage::ply_texte);
    auto converti = [&](const std::vector<std::string> &arguments) {
        fin_programme fin = lancer(OUTIL_CONVERTIR, arguments, dossier);
        EXPECT_EQ(fin.statut, 0) << fin.erreur;
        return lire_texte(dossier + "/" + arguments.back());
    };
    std::string ply = converti({"--haut", "z", "scan.ply", "ply.txt"});
    EXPECT_EQ(lire_voiture(dossier + "/ply.txt").size(), 1065u);
    ecrire_texte(dossier + "/scan.las", octets_las(l));
    EXPECT_EQ(converti({"scan.las", "pres.txt"}), ply);
    l.decalage = {4200000, 5300000, 1000000};
    ecrire_texte(dossier + "/scan.las", octets_las(l));
    EXPECT_EQ(converti({"scan.las", "loin.txt"}), ply);
}

} // namespace
