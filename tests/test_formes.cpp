/*
 * Checks the 1200-point clouds that cube, pyramide and sphere build: chosen points, colour,
 * centre, and the state after a reset. The fixture opens the screen before each case because rgb
 * maps the expected colours with its pixel format. The shape cases compare a new object with
 * tables worked out by hand, and the reset cases compare one that malmener has distorted with an
 * untouched one.
 */
#include "cube.h"
#include "ecran_test.h"
#include "pyramide.h"
#include "sphere.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

Uint32 rgb(int r, int g, int b) {
    return SDL_MapRGB(ecran->format, Uint8(r), Uint8(g), Uint8(b));
}

// Unlike ==, this tells -0.0 from 0.0 and accepts a NaN with the same bits.
bool memes_bits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Index NB_POINTS, one past the last point, stands for the centre. A failed ASSERT leaves this
// function at the first mismatch, but not the test that called it.
void meme_objet(const objet3d &a, const objet3d &b) {
    for (int i = 0; i <= NB_POINTS; i++) {
        const vecteur &p = i < NB_POINTS ? a.points[i] : a.centre;
        const vecteur &q = i < NB_POINTS ? b.points[i] : b.centre;
        ASSERT_TRUE(memes_bits(p.get_x(), q.get_x())) << "point " << i;
        ASSERT_TRUE(memes_bits(p.get_y(), q.get_y())) << "point " << i;
        ASSERT_TRUE(memes_bits(p.get_z(), q.get_z())) << "point " << i;
        ASSERT_EQ(p.get_color(), q.get_color()) << "point " << i;
    }
}

// Everything a user can do to a shown shape, so that a reset has something to undo.
void malmener(objet3d &o) {
    matrice m;
    m.set(0.8f, -0.6f, 0, 0.6f, 0.8f, 0, 0, 0, 2);
    vecteur d(13, -7, 5, 0);
    o.translation(&d);
    o.rotation(&m);
    o.homothetie(&m);
    o.explose();
    // Morphing toward itself still moves the shape: no coordinate is below its own target, so each
    // goes down by one.
    o.prendlaforme(&o);
    for (vecteur &p : o.points)
        p.set_color(0x0BADC0DE);
}

struct point_attendu {
    int indice;
    float x, y, z;
};

class Formes : public ::testing::Test {
  protected:
    void SetUp() override { ecran_ouvert(); }

    static void points(const objet3d &o, std::initializer_list<point_attendu> attendus) {
        for (const point_attendu &a : attendus) {
            EXPECT_EQ(o.points[a.indice].get_x(), a.x) << "point " << a.indice;
            EXPECT_EQ(o.points[a.indice].get_y(), a.y) << "point " << a.indice;
            EXPECT_EQ(o.points[a.indice].get_z(), a.z) << "point " << a.indice;
        }
    }

    static void une_couleur(const objet3d &o, Uint32 c) {
        for (int i = 0; i < NB_POINTS; i++)
            ASSERT_EQ(o.points[i].get_color(), c) << "point " << i;
    }

    static void entiers(const objet3d &o) {
        for (const vecteur &p : o.points) {
            ASSERT_EQ(p.get_x(), std::floor(p.get_x()));
            ASSERT_EQ(p.get_y(), std::floor(p.get_y()));
            ASSERT_EQ(p.get_z(), std::floor(p.get_z()));
        }
    }
};

// Twelve edges of 100 points, one unit apart, make up the 1200. An edge stops one short of its far
// corner: points 0 to 99 run x from -50 to 49. Three edges start at (-50, -50, -50) and none at
// (50, 50, 50), so that corner stays empty.
TEST_F(Formes, CubeEdgesInTheirBlocks) {
    cube c;
    points(c, {{0, -50, -50, -50},
               {99, 49, -50, -50},
               {100, -50, -50, 50},
               {300, -50, 50, 50},
               {400, -50, -50, -50},
               {599, -50, 49, 50},
               {700, 50, -50, 50},
               {800, -50, -50, -50},
               {1000, 50, -50, -50},
               {1199, 50, 50, 49}});
    entiers(c);
    for (const vecteur &p : c.points)
        ASSERT_FALSE(p.get_x() == 50 && p.get_y() == 50 && p.get_z() == 50);
    une_couleur(c, rgb(255, 255, 0));
}

// On each axis the eight edges across it cancel, four at -50 and four at 50. The four along it
// each sum -50 to 49, which is -50, hence -200 over 1200 points.
TEST_F(Formes, CubeCentreIsMinusOneSixthNotTheOrigin) {
    cube c;
    const float sixieme = -200.0f / 1200.0f;
    EXPECT_EQ(c.centre.get_x(), sixieme);
    EXPECT_EQ(c.centre.get_y(), sixieme);
    EXPECT_EQ(c.centre.get_z(), sixieme);
    EXPECT_FLOAT_EQ(sixieme, -0.16666667f);
}

// Eight edges of 150 points: four round the base at y = 75, then four toward the apex at the
// origin. A slanted edge advances one unit every second point, so 600 and 601 coincide, 602 is one
// step in, and 749 stops 74 steps in at (-1, 1, 1).
TEST_F(Formes, PyramidEdgesInTheirBlocks) {
    pyramide p;
    points(p, {{0, -75, 75, -75},
               {149, -75, 75, 74},
               {150, 75, 75, -75},
               {300, -75, 75, -75},
               {450, -75, 75, 75},
               {600, -75, 75, 75},
               {601, -75, 75, 75},
               {602, -74, 74, 74},
               {749, -1, 1, 1},
               {750, 75, 75, 75},
               {900, -75, 75, -75},
               {1050, 75, 75, -75},
               {1199, 1, 1, -1}});
    entiers(p);
    for (const vecteur &q : p.points)
        ASSERT_FALSE(q.get_x() == 0 && q.get_y() == 0 && q.get_z() == 0) << "a point on the apex";
    une_couleur(p, rgb(200, 50, 150));
}

// For y, the base gives 600 * 75 = 45000 and each slanted edge 2 * (75 + 74 + ... + 1) = 5700, so
// 67800 / 1200 = 56.5. For x and z, the two base edges along the axis give -75 each and the rest
// cancels.
TEST_F(Formes, PyramidCentreIsExact) {
    pyramide p;
    EXPECT_EQ(p.centre.get_x(), -0.125f);
    EXPECT_EQ(p.centre.get_y(), 56.5f);
    EXPECT_EQ(p.centre.get_z(), -0.125f);
}

struct anneau {
    float rayon, profondeur;
    int r, g, b;
};

const anneau anneaux[6] = {{24.7f, -68.1f, 255, 0, 0},  {47.9f, -47.9f, 0, 255, 0},
                           {68.1f, -24.7f, 0, 0, 255},  {68.1f, 24.7f, 255, 100, 0},
                           {47.9f, 47.9f, 0, 255, 100}, {24.7f, 68.1f, 0, 100, 255}};

TEST_F(Formes, SphereRingsStartOnTheirRadiusAndTurnOnce) {
    sphere s;
    for (int k = 0; k < 6; k++) {
        const anneau &a = anneaux[k];
        const vecteur &debut = s.points[200 * k];
        EXPECT_EQ(debut.get_x(), a.rayon) << "ring " << k;
        EXPECT_EQ(debut.get_y(), 0) << "ring " << k;
        EXPECT_EQ(debut.get_z(), a.profondeur) << "ring " << k;

        // a(100) is a little above pi: x = -r, y a tiny negative number.
        const vecteur &moitie = s.points[200 * k + 100];
        EXPECT_FLOAT_EQ(moitie.get_x(), -a.rayon);
        EXPECT_LT(moitie.get_y(), 0);
        EXPECT_NEAR(moitie.get_y(), -1.04e-6 * a.rayon, 0.02e-6 * a.rayon);

        // a(50) is a little above pi / 2: x a tiny negative number, y = r.
        const vecteur &quart = s.points[200 * k + 50];
        EXPECT_LT(quart.get_x(), 0);
        EXPECT_NEAR(quart.get_x(), -5.2e-7 * a.rayon, 0.1e-7 * a.rayon);
        EXPECT_FLOAT_EQ(quart.get_y(), a.rayon);

        // The last pass, a(199) = 6.2517715, is short of a full turn: no pass spills over.
        const vecteur &fin = s.points[200 * k + 199];
        // One more step of about 0.0314159 would reach 6.2831874, just past 2 pi (6.2831853), so
        // 200 points go round once.
        EXPECT_NEAR(fin.get_x(), a.rayon * std::cos(6.2517715), 1e-4);
        EXPECT_NEAR(fin.get_y(), a.rayon * std::sin(6.2517715), 1e-4);
        for (int j = 0; j < 200; j++) {
            const vecteur &p = s.points[200 * k + j];
            ASSERT_EQ(p.get_z(), a.profondeur) << "ring " << k << " point " << j;
            ASSERT_NEAR(std::hypot(p.get_x(), p.get_y()), a.rayon, 1e-4);
            ASSERT_EQ(p.get_color(), rgb(a.r, a.g, a.b)) << "ring " << k << " point " << j;
        }
    }
}

TEST_F(Formes, SphereAnglesAccumulateInSinglePrecision) {
    sphere s;
    // Point j of ring 2 lies at angle a(j); with the accumulation in double instead the angles
    // would drift and a 201st pass would overwrite the next ring's first point.
    auto angle = [&](int j) {
        return std::atan2(double(s.points[400 + j].get_y()), double(s.points[400 + j].get_x()));
    };
    EXPECT_NEAR(angle(1), 0.03141593, 1e-6);
    EXPECT_NEAR(angle(2), 0.06283186, 1e-6);
    EXPECT_NEAR(angle(50), 1.5707968, 1e-6);
    // atan2 answers between -pi and pi, so this point comes back as about -1.5707949 and needs a
    // full turn added.
    EXPECT_NEAR(angle(150) + 2 * M_PI, 4.7123904, 1e-6);
    EXPECT_EQ(s.points[600].get_x(), 68.1f); // ring 3 still starts on its radius
    EXPECT_EQ(s.points[600].get_y(), 0);
}

TEST_F(Formes, SphereCentreIsNearButNotAtTheOrigin) {
    sphere s;
    EXPECT_NEAR(s.centre.get_x(), 0, 1e-4);
    EXPECT_NEAR(s.centre.get_y(), 0, 1e-4);
    EXPECT_NEAR(s.centre.get_z(), 0, 1e-4);
    // Opposite points cancel only up to rounding; a centre simply set to zero would fail here.
    EXPECT_FALSE(s.centre.get_x() == 0 && s.centre.get_y() == 0 && s.centre.get_z() == 0);
}

// A reset undoes whatever was done and gives the same result as a fresh build, twice in a row.
template <class Forme> void reset_refait() {
    Forme neuve, usee;
    malmener(usee);
    usee.reset();
    // This covers the centre too, which homothetie had recomputed from the distorted points.
    meme_objet(usee, neuve);
    usee.reset();
    meme_objet(usee, neuve);
}

TEST_F(Formes, ResetRebuildsTheCube) {
    reset_refait<cube>();
}
TEST_F(Formes, ResetRebuildsThePyramid) {
    reset_refait<pyramide>();
}
TEST_F(Formes, ResetRebuildsTheSphere) {
    reset_refait<sphere>();
}

} // namespace
