/*
 * Checks objet3d, a cloud of NB_POINTS coloured points with a stored centre, down to the float
 * rounding of its operations. Most cases fill one object, keep a second with the same contents as
 * the state before, apply an operation and compare the two point by point. The stored centre links
 * the operations: rotation turns about it, morphing places the target on it, translation carries
 * it along and homothetie recomputes it, while explosion and morphing leave it as it was. Tests
 * that need a particular centre therefore compute or set it before the operation.
 */
#include "ecran_test.h"
#include "objet3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <thread>

namespace {

Uint32 blanc() {
    return SDL_MapRGB(ecran->format, 255, 255, 255);
}

bool memes_bits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

class Objet3d : public ::testing::Test {
  protected:
    void SetUp() override { ecran_ouvert(); }

    // A cloud with varied coordinates and one colour per point. They are multiples of 1/1024,
    // so that adding a unit to them is exact and an explosion's steps can be read back.
    static float fin(double v) { return float(std::round(v * 1024) / 1024); }
    // The contents depend on the index alone, so two objects filled separately are identical and
    // one can serve as the other's starting state. x stays within 210 to 390, where a float holds
    // multiples of 1/1024 exactly.
    static void remplir(objet3d &o) {
        for (int i = 0; i < NB_POINTS; i++) {
            o.points[i].set(fin(std::sin(i * 0.37) * 90 + 300), fin(std::cos(i * 0.11) * 40 - 7.25),
                            fin((i % 17) * 3.3));
            // The product wraps modulo 2^32, and an odd multiplier gives each index its own
            // colour: 1 gives 2654435761 and 2 gives 1013904226. A colour that moved to another
            // point would show.
            o.points[i].set_color(Uint32(i * 2654435761u));
        }
        o.calcul_centre();
    }

    // Compares coordinates only; the centre and the colours need their own checks.
    static void memes_points(const objet3d &a, const objet3d &b) {
        for (int i = 0; i < NB_POINTS; i++) {
            ASSERT_TRUE(memes_bits(a.points[i].get_x(), b.points[i].get_x())) << "point " << i;
            ASSERT_TRUE(memes_bits(a.points[i].get_y(), b.points[i].get_y())) << "point " << i;
            ASSERT_TRUE(memes_bits(a.points[i].get_z(), b.points[i].get_z())) << "point " << i;
        }
    }

    // Holds only for an object last coloured by remplir, as it recomputes the same formula.
    static void memes_couleurs(const objet3d &o) {
        for (int i = 0; i < NB_POINTS; i++)
            ASSERT_EQ(o.points[i].get_color(), Uint32(i * 2654435761u)) << "point " << i;
    }
};

TEST_F(Objet3d, StartsAsWhitePointsAtTheOrigin) {
    objet3d o;
    for (const vecteur &p : o.points) {
        ASSERT_EQ(p.get_x(), 0);
        ASSERT_EQ(p.get_y(), 0);
        ASSERT_EQ(p.get_z(), 0);
        ASSERT_EQ(p.get_color(), blanc());
    }
    o.calcul_centre();
    EXPECT_EQ(o.centre.get_x(), 0);
    EXPECT_EQ(o.centre.get_y(), 0);
    EXPECT_EQ(o.centre.get_z(), 0);
}

// All the points sit at the origin, which lands on the middle pixel, column 512 and row 384. Only
// the last point has its own colour, so the pixel's final value tells the drawing order, and a
// drawn centre would light a second pixel.
TEST_F(Objet3d, DrawsEveryPointOnOnePixelAndNotTheCentre) {
    surface_echangee s(1024, 768, 32);
    ASSERT_NE(s.surface, nullptr);
    objet3d o;
    o.centre.set(100, 100, 0); // never drawn
    o.points[NB_POINTS - 1].set_color(0x00FF00FF);
    o.dessine();
    int allumes = 0;
    for (int y = 0; y < 768; y++)
        for (int x = 0; x < 1024; x++) {
            Uint32 p;
            // Rows are pitch bytes apart, which may be more than 4 * 1024, so the address is built
            // from bytes.
            std::memcpy(&p, static_cast<Uint8 *>(s.surface->pixels) + y * s.surface->pitch + 4 * x,
                        4);
            allumes += p != 0;
        }
    Uint32 centre;
    std::memcpy(&centre, static_cast<Uint8 *>(s.surface->pixels) + 384 * s.surface->pitch + 4 * 512,
                4);
    EXPECT_EQ(allumes, 1);
    EXPECT_EQ(centre, 0x00FF00FFu); // the highest index is drawn last
}

// The 600 points left at the origin count as well: x sums to 1800, and 1800 / 1200 = 1.5, where
// dividing by the moved points alone would give 3.
TEST_F(Objet3d, CentreAlwaysDividesBy1200) {
    objet3d o;
    for (int i = 0; i < 600; i++)
        o.points[i].set(3, -6, 12);
    o.calcul_centre();
    EXPECT_EQ(o.centre.get_x(), 1.5f);
    EXPECT_EQ(o.centre.get_y(), -3.0f);
    EXPECT_EQ(o.centre.get_z(), 6.0f);
    EXPECT_EQ(o.centre.get_color(), blanc());
}

// Above 2^24 floats are 2 apart, so 16777216 + 1 rounds back to 16777216. The large value must
// come first: ones summed before it would add up to 1199 and count, as they would in a double sum.
TEST_F(Objet3d, CentreSumsInSinglePrecisionInIndexOrder) {
    objet3d o;
    o.points[0].set(16777216.0f, 0, 0);
    for (int i = 1; i < NB_POINTS; i++)
        o.points[i].set(1, 0, 0); // each +1 is lost on a float sum of 2^24
    o.calcul_centre();
    EXPECT_EQ(o.centre.get_x(), 16777216.0f / 1200.0f);
}

TEST_F(Objet3d, TranslationMovesPointsAndCentreAndKeepsColours) {
    objet3d a, b;
    remplir(a);
    remplir(b);
    vecteur nul(0, 0, 0, 0);
    a.translation(&nul);
    memes_points(a, b);

    // The vector carries a colour of its own, which must not reach the points; memes_couleurs
    // checks that at the end.
    vecteur d(4, 0, 0, 0x12345678);
    float cx = a.centre.get_x();
    a.translation(&d);
    for (int i = 0; i < NB_POINTS; i++) {
        ASSERT_EQ(a.points[i].get_x(), b.points[i].get_x() + 4.0f);
        ASSERT_EQ(a.points[i].get_y(), b.points[i].get_y());
        ASSERT_EQ(a.points[i].get_z(), b.points[i].get_z());
    }
    EXPECT_EQ(a.centre.get_x(), cx + 4.0f);
    EXPECT_EQ(d.get_x(), 4);
    memes_couleurs(a);
}

// The rotation recomputed from its stated steps: q = M.p row by row (first product in float,
// then exact products added in double, each sum rounded to float), d = -(M.c), then
// (q + d) + c in float.
float ligne(const float *l, float x, float y, float z) {
    float s = l[0] * x;
    // A product of two 24-bit floats needs at most 48 bits and a double holds 53, so the product
    // is exact and only the sum rounds.
    s = float(double(s) + double(l[1]) * double(y));
    return float(double(s) + double(l[2]) * double(z));
}

TEST_F(Objet3d, RotationIsBitExactAgainstItsStatedRounding) {
    const float c = float(std::cos(0.3)), s = float(std::sin(0.3));
    // This need not be a true rotation: 0.25 gives the middle row three nonzero terms, so both
    // rounded additions count there.
    const float m[3][3] = {{c, -s, 0}, {s, c, 0.25f}, {0.125f, 0, c}};
    matrice mat;
    mat.set(m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1], m[2][2]);

    objet3d o, avant;
    remplir(o);
    remplir(avant);
    const float cx = o.centre.get_x(), cy = o.centre.get_y(), cz = o.centre.get_z();
    // The offset comes from the centre as it was before the call, through the same rounding as the
    // points.
    const float dx = -ligne(m[0], cx, cy, cz), dy = -ligne(m[1], cx, cy, cz),
                dz = -ligne(m[2], cx, cy, cz);
    o.rotation(&mat);

    for (int i = 0; i < NB_POINTS; i++) {
        const vecteur &p = avant.points[i];
        float x = p.get_x(), y = p.get_y(), z = p.get_z();
        // The grouping matters, since float addition is not associative: q + (d + c) could differ
        // in the last bits and fail the comparison.
        float ex = (ligne(m[0], x, y, z) + dx) + cx;
        float ey = (ligne(m[1], x, y, z) + dy) + cy;
        float ez = (ligne(m[2], x, y, z) + dz) + cz;
        ASSERT_TRUE(memes_bits(o.points[i].get_x(), ex)) << "point " << i;
        ASSERT_TRUE(memes_bits(o.points[i].get_y(), ey)) << "point " << i;
        ASSERT_TRUE(memes_bits(o.points[i].get_z(), ez)) << "point " << i;
    }
    // For the centre itself q + d is exactly zero, so adding c gives c back unchanged.
    EXPECT_EQ(o.centre.get_x(), cx);
    EXPECT_EQ(o.centre.get_y(), cy);
    EXPECT_EQ(o.centre.get_z(), cz);
    memes_couleurs(o);
}

TEST_F(Objet3d, IdentityRotationGoesThroughTheCentre) {
    matrice id;
    id.set(1, 0, 0, 0, 1, 0, 0, 0, 1);
    objet3d o;
    o.points[0].set(0.1f, 0, 0);
    // The centre becomes 1e7 / 1200, about 8333.333, where floats are 1/1024 apart. Point 0
    // therefore comes back as 102/1024 = 0.099609375 instead of 0.1.
    o.points[1].set(1e7f, 0, 0); // a centre far from point 0
    o.calcul_centre();
    float cx = o.centre.get_x();
    o.rotation(&id);
    EXPECT_EQ(o.centre.get_x(), cx);
    EXPECT_EQ(o.points[0].get_x(), (0.1f - cx) + cx);
    EXPECT_NE(o.points[0].get_x(), 0.1f); // (p - c) + c loses p's last bits
    EXPECT_EQ(o.points[1].get_x(), 1e7f);
}

TEST_F(Objet3d, RotationTurnsAboutAStaleCentre) {
    matrice demi_tour;
    demi_tour.set(-1, 0, 0, 0, -1, 0, 0, 0, 1);
    objet3d o;
    o.points[0].set(10, 0, 0);
    o.calcul_centre();
    // The computed centre would be 10 / 1200. With 5 in its place, the half turn sends 10 to (-10
    // + 5) + 5 = 0 and 0 to 10, which shows that rotation uses the stored value and does not
    // recompute it.
    o.centre.set(5, 0, 0); // as an explosion or a morph step would leave it
    o.rotation(&demi_tour);
    EXPECT_EQ(o.points[0].get_x(), 0);
    EXPECT_EQ(o.points[1].get_x(), 10);
}

TEST_F(Objet3d, HomothetieScalesAboutTheOriginAndRecomputesTheCentre) {
    matrice double_, moitie;
    double_.set(2, 0, 0, 0, 2, 0, 0, 0, 2);
    moitie.set(0.5f, 0, 0, 0, 0.5f, 0, 0, 0, 0.5f);
    objet3d o;
    // x cycles through 99, 100 and 101, so its mean is exactly 100. Scaling about the centre would
    // leave that mean at 100; scaling about the origin makes it 200. Factors of 2 and 0.5 lose no
    // bits, so the pair restores the points exactly.
    for (int i = 0; i < NB_POINTS; i++)
        o.points[i].set(float(100 + i % 3 - 1), float(i % 5), float(i % 7) - 3.5f);
    objet3d avant = o;
    o.calcul_centre();
    EXPECT_EQ(o.centre.get_x(), 100);

    o.homothetie(&double_);
    EXPECT_EQ(o.centre.get_x(), 200);
    for (int i = 0; i < NB_POINTS; i++)
        ASSERT_EQ(o.points[i].get_x(), 2 * avant.points[i].get_x());
    o.homothetie(&moitie);
    memes_points(o, avant);
}

TEST_F(Objet3d, RepeatedOperationsReleaseTheirTemporaries) {
    // The leak checkers of the sanitizer and valgrind runs watch this; here it must just run.
    matrice r;
    // A quarter turn keeps lengths, so the coordinates do not grow over the fifty rounds.
    r.set(0, -1, 0, 1, 0, 0, 0, 0, 1);
    objet3d o;
    remplir(o);
    for (int i = 0; i < 50; i++) {
        o.rotation(&r);
        o.homothetie(&r);
    }
    SUCCEED();
}

// Explosion and morphing.

TEST_F(Objet3d, ExplosionStepsAreSharedWithinOneSecond) {
    objet3d a, b, c;
    remplir(a);
    remplir(b);
    remplir(c);
    std::time_t t;
    // Both calls must fall in one clock second; retry if the second turns between them.
    for (int essai = 0; essai < 5; essai++) {
        // An unchanged clock after the four calls proves that they shared one second. Otherwise
        // the objects are refilled, because the steps already taken would add to those of the next
        // try.
        t = std::time(nullptr);
        a.explose();
        b.explose();
        c.explose();
        c.explose();
        if (std::time(nullptr) == t)
            break;
        remplir(a);
        remplir(b);
        remplir(c);
    }
    memes_points(a, b);
    objet3d depart;
    remplir(depart);
    for (int i = 0; i < NB_POINTS; i++) {
        float pas[3] = {a.points[i].get_x() - depart.points[i].get_x(),
                        a.points[i].get_y() - depart.points[i].get_y(),
                        a.points[i].get_z() - depart.points[i].get_z()};
        float deux[3] = {c.points[i].get_x() - depart.points[i].get_x(),
                         c.points[i].get_y() - depart.points[i].get_y(),
                         c.points[i].get_z() - depart.points[i].get_z()};
        for (int k = 0; k < 3; k++) {
            ASSERT_TRUE(pas[k] == -1 || pas[k] == 0 || pas[k] == 1) << "point " << i;
            // Two explosions in the same second repeat the same step, so a point that moved by -1
            // has moved by -2 after both.
            ASSERT_EQ(deux[k], 2 * pas[k]) << "point " << i;
        }
    }
    EXPECT_EQ(a.centre.get_x(), depart.centre.get_x());
    EXPECT_EQ(a.centre.get_y(), depart.centre.get_y());
    EXPECT_EQ(a.centre.get_z(), depart.centre.get_z());
    memes_couleurs(a);
}

TEST_F(Objet3d, ExplosionDrawsAnotherPatternInAnotherSecond) {
    objet3d a, b, depart;
    remplir(depart);
    a = depart;
    b = depart;
    std::time_t t = std::time(nullptr);
    a.explose();
    // Polls until the clock shows another second, which can take about one second.
    while (std::time(nullptr) == t)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    b.explose();
    int differents = 0;
    for (int i = 0; i < NB_POINTS; i++)
        differents += a.points[i].get_x() != b.points[i].get_x();
    EXPECT_GT(differents, 0);
}

TEST_F(Objet3d, ExplosionMovesEachAxisByAtMostOne) {
    objet3d o, depart;
    for (int i = 0; i < NB_POINTS; i++)
        o.points[i].set(0.5f, -1000, 1e-3f);
    depart = o;
    o.explose();
    for (int i = 0; i < NB_POINTS; i++) {
        ASSERT_LE(std::fabs(o.points[i].get_x() - depart.points[i].get_x()), 1.0f);
        ASSERT_LE(std::fabs(o.points[i].get_y() - depart.points[i].get_y()), 1.0f);
        // 0.001 + 1 is rounded when stored, so the difference read back can pass 1 slightly; the
        // steps from 0.5 and -1000 are exact.
        ASSERT_LE(std::fabs(o.points[i].get_z() - depart.points[i].get_z()), 1.0f + 1e-6f);
    }
}

// A coordinate below its target goes up by one and any other goes down by one, so it never rests:
// 5 aimed at 5 gives 4, then 5 again, and 4.5 swings between 5.5 and 4.5.
struct cas_morph {
    const char *nom;
    float depart, cible, apres_un, apres_deux;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const cas_morph &c, std::ostream *os) {
    *os << c.nom;
}

class Morphing : public ::testing::TestWithParam<cas_morph> {
  protected:
    void SetUp() override { ecran_ouvert(); }
};

// One coordinate of every point toward its target, centres at the same place.
TEST_P(Morphing, StepsOneUnitTowardTheTarget) {
    const cas_morph &c = GetParam();
    objet3d o, cible;
    for (int i = 0; i < NB_POINTS; i++) {
        o.points[i].set(c.depart, c.depart, c.depart);
        cible.points[i].set(c.cible, c.cible, c.cible);
    }
    // Both centres are set by hand so that the target is not shifted. With computed ones, a start
    // of 0 and a target of 10 would give 10 + (0 - 10) = 0, and the points would go down instead
    // of climbing.
    o.centre.set(0, 0, 0);
    cible.centre.set(0, 0, 0);
    o.prendlaforme(&cible);
    EXPECT_EQ(o.points[7].get_x(), c.apres_un);
    EXPECT_EQ(o.points[7].get_z(), c.apres_un);
    o.prendlaforme(&cible);
    EXPECT_EQ(o.points[7].get_y(), c.apres_deux);
    EXPECT_EQ(cible.points[7].get_x(), c.cible);
}

INSTANTIATE_TEST_SUITE_P(Objet3d, Morphing,
                         ::testing::Values(cas_morph{"on_target_goes_below_and_back", 5, 5, 4, 5},
                                           cas_morph{"half_below_alternates", 4.5f, 5, 5.5f, 4.5f},
                                           cas_morph{"far_below_climbs", 0, 10, 1, 2},
                                           cas_morph{"far_above_descends", 10, 0, 9, 8}),
                         [](const ::testing::TestParamInfo<cas_morph> &i) { return i.param.nom; });

TEST_F(Objet3d, MorphingAimsAtTheTargetPlacedOnOurCentre) {
    objet3d o, cible, cible_avant;
    remplir(cible);
    cible_avant = cible;
    remplir(o);
    vecteur loin(100, -50, 20, 0);
    o.translation(&loin); // moving us carries the target placement along
    objet3d avant = o;
    o.prendlaforme(&cible);
    // Both clouds have the same shape, so the placed target falls on our own points but for
    // rounding. That rounding picks the side, so the offset is formed here as one float
    // subtraction of the centres.
    float ox = avant.centre.get_x() - cible.centre.get_x();
    for (int i = 0; i < NB_POINTS; i++) {
        float t = cible.points[i].get_x() + ox;
        float x = avant.points[i].get_x();
        ASSERT_EQ(o.points[i].get_x(), x < t ? x + 1 : x - 1) << "point " << i;
    }
    memes_points(cible, cible_avant);
    EXPECT_EQ(o.centre.get_x(), avant.centre.get_x());
    memes_couleurs(o);
}

// The offset between the two centres is zero and no coordinate is below itself, so each takes the
// downward step, exact on multiples of 1/1024.
TEST_F(Objet3d, MorphingTowardItselfMovesEveryPointDownByOne) {
    objet3d o, avant;
    remplir(o);
    avant = o;
    o.prendlaforme(&o);
    for (int i = 0; i < NB_POINTS; i++) {
        ASSERT_EQ(o.points[i].get_x(), avant.points[i].get_x() - 1);
        ASSERT_EQ(o.points[i].get_y(), avant.points[i].get_y() - 1);
        ASSERT_EQ(o.points[i].get_z(), avant.points[i].get_z() - 1);
    }
}

} // namespace
