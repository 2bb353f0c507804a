#include "ecran_test.h"
#include "flux_memoire.h"
#include "voiture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>

namespace {

Uint32 blanc() {
    return SDL_MapRGB(ecran->format, 255, 255, 255);
}

// n triples whose point i is (i, -2i, 0.5i) in screen units.
std::string triples(int n, const char *entre_nombres = " ", const char *entre_points = "\n",
                    int debut = 0) {
    std::ostringstream s;
    for (int i = debut; i < debut + n; i++)
        s << i * 8 << entre_nombres << -16 * i << entre_nombres << 4 * i << entre_points;
    return s.str();
}

// The number that a new stream's descriptor gets: the lowest free one, in POSIX and in Windows'
// C library alike, so that a stream left open by a reset shows as a higher number.
int prochain_descripteur(const std::string &chemin) {
    std::FILE *f = std::fopen(chemin.c_str(), "r");
    if (f == nullptr)
        return -1;
#ifdef _WIN32
    int n = _fileno(f);
#else
    int n = fileno(f);
#endif
    std::fclose(f);
    return n;
}

class Voiture : public ::testing::Test {
  protected:
    void SetUp() override {
        ecran_ouvert();
        dossier = dossier_temporaire();
        ici.reset(new dans_dossier(dossier));
    }
    void TearDown() override { ici.reset(); }

    void modele1(const std::string &texte) { ecrire_fichier(dossier + "/voiture1.txt", texte); }

    std::string dossier;
    std::unique_ptr<dans_dossier> ici;
};

TEST_F(Voiture, ReadsFileUnitsAsEighths) {
    modele1("8 4 -16\n" + triples(1064, " ", "\n", 1));
    voiture v(1);
    EXPECT_EQ(v.nb_points, 1065);
    EXPECT_STREQ(v.nom_fichier, "voiture1.txt");
    EXPECT_EQ(v.points[0].get_x(), 1);
    EXPECT_EQ(v.points[0].get_y(), 0.5f);
    EXPECT_EQ(v.points[0].get_z(), -2);
    EXPECT_EQ(v.points[1064].get_x(), 1064);
    EXPECT_EQ(v.points[1064].get_y(), -2128);
}

TEST_F(Voiture, LinesCarryNoMeaning) {
    const std::string dispositions[] = {triples(1065, "\n", "\n"), triples(1065, " ", "\n"),
                                        triples(1065, " ", " "), triples(1065, "\t", "\r\n  ")};
    modele1(dispositions[0]);
    voiture reference(1);
    for (const std::string &texte : dispositions) {
        modele1(texte);
        voiture v(1);
        for (int i = 0; i < NB_POINTS; i++) {
            ASSERT_EQ(v.points[i].get_x(), reference.points[i].get_x()) << "point " << i;
            ASSERT_EQ(v.points[i].get_y(), reference.points[i].get_y()) << "point " << i;
            ASSERT_EQ(v.points[i].get_z(), reference.points[i].get_z()) << "point " << i;
        }
    }
}

TEST_F(Voiture, ReadsOnlyItsCountAndLeavesTheSparePointsWhite) {
    modele1(triples(1200));
    voiture v(1);
    EXPECT_EQ(v.points[1064].get_x(), 1064);
    double sx = 0, sy = 0;
    for (int i = 0; i < NB_POINTS; i++) {
        if (i >= 1065) {
            ASSERT_EQ(v.points[i].get_x(), 0) << "point " << i;
            ASSERT_EQ(v.points[i].get_y(), 0) << "point " << i;
            ASSERT_EQ(v.points[i].get_z(), 0) << "point " << i;
        }
        ASSERT_EQ(v.points[i].get_color(), blanc()) << "point " << i;
        sx += v.points[i].get_x();
        sy += v.points[i].get_y();
    }
    // The mean over all 1200 points, not over the 1065 read.
    EXPECT_FLOAT_EQ(v.centre.get_x(), float(sx / 1200));
    EXPECT_FLOAT_EQ(v.centre.get_y(), float(sy / 1200));
    EXPECT_FLOAT_EQ(v.centre.get_x(), 1064.0f * 1065 / 2 / 1200);
}

TEST_F(Voiture, ResetRereadsTheFileClosesItAndLeavesTheSparePointsWhereTheyWent) {
    modele1(triples(1065));
    int libre = prochain_descripteur(dossier + "/voiture1.txt");
    ASSERT_GE(libre, 0);
    voiture v(1);
    for (int i = 0; i < 20; i++) // keypad 0 held resets once a frame
        v.reset();
    EXPECT_EQ(prochain_descripteur(dossier + "/voiture1.txt"), libre)
        << "the car file is left open by the reads";
    vecteur d(10, 20, 30, 0);
    v.translation(&d);
    for (vecteur &p : v.points)
        p.set_color(0x0BADC0DE);
    modele1(triples(1065, " ", "\n", 1)); // the file is read anew, not cached
    v.reset();
    EXPECT_EQ(v.points[0].get_x(), 1);
    EXPECT_EQ(v.points[1064].get_x(), 1065);
    for (int i = 1065; i < NB_POINTS; i++) {
        ASSERT_EQ(v.points[i].get_x(), 10) << "point " << i;
        ASSERT_EQ(v.points[i].get_z(), 30) << "point " << i;
    }
    float sx = 0;
    for (const vecteur &p : v.points) {
        sx = sx + p.get_x();
        ASSERT_EQ(p.get_color(), blanc());
    }
    EXPECT_EQ(v.centre.get_x(), sx / 1200.0f);
}

TEST_F(Voiture, OtherModelNumbersAreEmpty) {
    for (int modele : {0, 3, -1}) {
        voiture v(modele); // the folder holds no file: none may be opened
        EXPECT_EQ(v.nb_points, 0);
        EXPECT_STREQ(v.nom_fichier, "");
        for (const vecteur &p : v.points) {
            ASSERT_EQ(p.get_x(), 0);
            ASSERT_EQ(p.get_color(), blanc());
        }
        EXPECT_EQ(v.centre.get_x(), 0);
        v.reset();
    }
}

TEST_F(Voiture, TheCommittedModelsHoldTheirCountsOfFiniteTriples) {
    copier_voitures(dossier);
    for (int modele : {1, 2}) {
        voiture v(modele); // would end the test program if a triple were unreadable
        EXPECT_EQ(v.nb_points, modele == 1 ? 1065 : 883);
        float min_x = v.points[0].get_x(), max_x = min_x, max_y = v.points[0].get_y();
        for (int i = 0; i < v.nb_points; i++) {
            min_x = std::min(min_x, v.points[i].get_x());
            max_x = std::max(max_x, v.points[i].get_x());
            max_y = std::max(max_y, v.points[i].get_y());
        }
        EXPECT_GE(max_x - min_x, 220) << "model " << modele;
        EXPECT_LE(max_x - min_x, 280) << "model " << modele;
        EXPECT_GT(max_y, 0) << "the wheels hang below the middle";
        EXPECT_NEAR(v.centre.get_x(), 0, 20);
    }
}

// The reader itself: which triple, counted from 1, is the first it cannot use.
struct cas_lecture {
    const char *nom;
    std::string texte;
    int attendu;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const cas_lecture &c, std::ostream *os) {
    *os << c.nom;
}

const cas_lecture lectures[] = {
    {"all_read", "1 2 3 4 5 6 7 8 9", 0},
    {"extra_numbers_ignored", "1 2 3 4 5 6 7 8 9 10 junk", 0},
    {"signs_points_exponents", "+1 -2.5 3e2 .5 4. -1E-3 0x10 7 8", 0},
    {"empty", "", 1},
    {"blank", "  \n\t ", 1},
    {"ends_inside_a_triple", "1 2 3 4 5", 2},
    {"ends_after_two_triples", "1 2 3 4 5 6", 3},
    {"word", "1 2 3 4 roue 6 7 8 9", 2},
    {"nan", "1 2 3 nan 5 6 7 8 9", 2},
    {"inf", "1 2 3 4 5 6 7 8 inf", 3},
    {"minus_infinity", "-infinity 2 3 4 5 6 7 8 9", 1},
    {"overflows_a_float", "1 2 3 4 5 1e39 7 8 9", 2},
    {"comma_decimal", "1,5 2 3 4 5 6 7 8 9", 1},
    {"nul_byte", std::string("1 2 3\0 4 5 6 7 8 9", 19), 2},
};

class Lecture : public ::testing::TestWithParam<cas_lecture> {
  protected:
    void SetUp() override { ecran_ouvert(); }
};

TEST_P(Lecture, FindsTheFirstUnreadableTriple) {
    const cas_lecture &c = GetParam();
    std::string texte = c.texte;
    FILE *f = flux_de(&texte[0], texte.size());
    ASSERT_NE(f, nullptr);
    vecteur points[4] = {vecteur(-7, -7, -7, 1), vecteur(-7, -7, -7, 2), vecteur(-7, -7, -7, 3),
                         vecteur(-7, -7, -7, 4)};
    int r = lire_points(f, points, 3);
    std::fclose(f);
    EXPECT_EQ(r, c.attendu);
    int lus = r == 0 ? 3 : r - 1;
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(points[i].get_color(), Uint32(i + 1));
        if (i >= lus) { // nothing half-read is ever stored
            EXPECT_EQ(points[i].get_x(), -7) << "point " << i;
            EXPECT_EQ(points[i].get_y(), -7) << "point " << i;
            EXPECT_EQ(points[i].get_z(), -7) << "point " << i;
        } else {
            EXPECT_TRUE(std::isfinite(points[i].get_x()));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Voiture, Lecture, ::testing::ValuesIn(lectures),
                         [](const ::testing::TestParamInfo<cas_lecture> &i) {
                             return i.param.nom;
                         });

} // namespace
