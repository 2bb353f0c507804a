#include "ecran_test.h"
#include "vecteur.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

const float nan_f = std::numeric_limits<float>::quiet_NaN();

Uint32 rgb(int r, int g, int b) {
    return SDL_MapRGB(ecran->format, Uint8(r), Uint8(g), Uint8(b));
}

bool memes_bits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

class Vecteur : public ::testing::Test {
  protected:
    void SetUp() override { ecran_ouvert(); }
};

TEST_F(Vecteur, DefaultIsTheWhiteOrigin) {
    vecteur v;
    EXPECT_EQ(v.get_x(), 0);
    EXPECT_EQ(v.get_y(), 0);
    EXPECT_EQ(v.get_z(), 0);
    EXPECT_EQ(v.get_color(), rgb(255, 255, 255));
}

TEST_F(Vecteur, PositionSettersKeepTheColour) {
    vecteur rouge(1, 2, 3, rgb(255, 0, 0));
    vecteur blanc;
    blanc.set(&rouge);
    EXPECT_EQ(blanc.get_x(), 1);
    EXPECT_EQ(blanc.get_y(), 2);
    EXPECT_EQ(blanc.get_z(), 3);
    EXPECT_EQ(blanc.get_color(), rgb(255, 255, 255));

    rouge.set(7, 8, 9);
    rouge.set_x(-1);
    EXPECT_EQ(rouge.get_color(), rgb(255, 0, 0));
    EXPECT_EQ(rouge.get_x(), -1);
    EXPECT_EQ(rouge.get_y(), 8);
}

TEST_F(Vecteur, SumAndDifferenceAreNewWhitePointsAndLeaveTheOperands) {
    vecteur a(1.5f, -2, 3, rgb(255, 0, 0));
    vecteur b(0.25f, 4, -3, rgb(0, 0, 255));
    vecteur *s = a + b;
    vecteur *d = a - b;
    vecteur *z = a - a;
    ASSERT_NE(s, d);
    EXPECT_EQ(s->get_x(), 1.75f);
    EXPECT_EQ(s->get_y(), 2);
    EXPECT_EQ(s->get_z(), 0);
    EXPECT_EQ(d->get_x(), 1.25f);
    EXPECT_EQ(d->get_y(), -6);
    EXPECT_EQ(d->get_z(), 6);
    EXPECT_EQ(z->get_x(), 0);
    EXPECT_EQ(z->get_y(), 0);
    EXPECT_EQ(z->get_z(), 0);
    for (vecteur *r : {s, d, z})
        EXPECT_EQ(r->get_color(), rgb(255, 255, 255));
    delete s;
    EXPECT_EQ(d->get_x(), 1.25f); // releasing one result leaves the others alone
    delete d;
    delete z;
    EXPECT_EQ(a.get_x(), 1.5f);
    EXPECT_EQ(a.get_color(), rgb(255, 0, 0));
    EXPECT_EQ(b.get_y(), 4);
    EXPECT_EQ(b.get_color(), rgb(0, 0, 255));
}

TEST_F(Vecteur, SumIsRoundedToSinglePrecision) {
    vecteur a(16777216.0f, 0, 0, 0), b(1.0f, 0, 0, 0);
    vecteur *s = a + b;
    EXPECT_EQ(s->get_x(), 16777216.0f); // 2^24 + 1 does not fit in a float
    delete s;
}

TEST_F(Vecteur, InverseTwiceRestoresEveryBitAndZeroBecomesNegativeZero) {
    vecteur v(0.1f, -3e-39f, 0, rgb(1, 2, 3));
    v.inverse();
    EXPECT_TRUE(std::signbit(v.get_z()));
    EXPECT_EQ(v.get_z(), 0);
    EXPECT_EQ(v.get_x(), -0.1f);
    v.inverse();
    EXPECT_TRUE(memes_bits(v.get_x(), 0.1f));
    EXPECT_TRUE(memes_bits(v.get_y(), -3e-39f));
    EXPECT_TRUE(memes_bits(v.get_z(), 0.0f));
    EXPECT_EQ(v.get_color(), rgb(1, 2, 3));
}

// Projection: where a point lands, or that it is not drawn at all (colonne -1).
struct cas_projection {
    const char *nom;
    float x, y, z;
    int colonne, rangee;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const cas_projection &c, std::ostream *os) {
    *os << c.nom;
}

const cas_projection projections[] = {
    {"origin", 0, 0, 0, 512, 384},
    {"just in front of the viewer", 0, 0, -499, 512, 384},
    {"away from the viewer", 100, -50, 500, 562, 359},
    {"at the viewer", 0, 0, -500, -1, -1},
    {"behind the viewer", 10, 10, -600, -1, -1},
    {"column 1", -511, 0, 0, 1, 384},
    {"column 0 is never drawn", -512, 0, 0, -1, -1},
    {"row 1", 0, -383, 0, 512, 1},
    {"row 0 is never drawn", 0, -384, 0, -1, -1},
    {"last column", 511.5f, 0, 0, 1023, 384},
    {"one past the last column", 512, 0, 0, -1, -1},
    {"last row", 0, 383.9f, 0, 512, 767},
    {"one past the last row", 0, 384, 0, -1, -1},
    {"far off screen, not pinned to the border", 1, 0, -499.5f, -1, -1},
    {"floor of a double sum", -0.000001f, 0, 0, 511, 384},
    {"nan x", nan_f, 0, 0, -1, -1},
    {"nan y", 0, nan_f, 0, -1, -1},
    {"nan z", 0, 0, nan_f, -1, -1},
    {"infinite x", std::numeric_limits<float>::infinity(), 0, 0, -1, -1},
    {"beyond an int", 1e30f, 0, 0, -1, -1},
    {"far below an int", 0, -1e30f, 0, -1, -1},
    {"infinitely far lands on the centre", 1e6f, 1e6f, std::numeric_limits<float>::infinity(), 512,
     384},
};

class Projection : public ::testing::TestWithParam<cas_projection> {};

TEST_P(Projection, LandsOnItsPixelOrNowhere) {
    const cas_projection &c = GetParam();
    // Two guard rows below the screen's 768, where a write one past the last row would land.
    surface_echangee s(1024, 768 + 2, 32);
    ASSERT_NE(s.surface, nullptr);
    const Uint32 marque = 0x00ABCDEF;
    vecteur v(c.x, c.y, c.z, marque);
    SDL_LockSurface(s.surface);
    v.dessine();
    SDL_UnlockSurface(s.surface);

    std::vector<std::pair<int, int>> ecrits;
    for (int y = 0; y < s.surface->h; y++)
        for (int x = 0; x < 1024; x++) {
            Uint32 p;
            std::memcpy(&p, static_cast<Uint8 *>(s.surface->pixels) + y * s.surface->pitch + 4 * x,
                        4);
            if (p != 0) {
                EXPECT_EQ(p, marque);
                ecrits.push_back({x, y});
            }
        }
    if (c.colonne < 0) {
        EXPECT_TRUE(ecrits.empty()) << "drawn at " << ecrits[0].first << "," << ecrits[0].second;
    } else {
        ASSERT_EQ(ecrits.size(), 1u);
        EXPECT_EQ(ecrits[0].first, c.colonne);
        EXPECT_EQ(ecrits[0].second, c.rangee);
    }
}

INSTANTIATE_TEST_SUITE_P(Vecteur, Projection, ::testing::ValuesIn(projections),
                         [](const ::testing::TestParamInfo<cas_projection> &i) {
                             std::string n = i.param.nom;
                             for (char &ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return n;
                         });

// setPixel on every pixel size: exactly the bytes of the one pixel change.
struct cas_pixel {
    int bits;
    std::vector<Uint8> attendu; // the bytes of pixel (5, 3) after writing 0x11223344
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const cas_pixel &c, std::ostream *os) {
    *os << c.bits << " bits";
}

class SetPixel : public ::testing::TestWithParam<cas_pixel> {};

TEST_P(SetPixel, WritesExactlyOnePixel) {
    const cas_pixel &c = GetParam();
    surface_echangee s(16, 8, c.bits);
    ASSERT_NE(s.surface, nullptr);
    int octets = s.surface->format->BytesPerPixel;
    ASSERT_EQ(octets * 8, c.bits);
    size_t taille = size_t(s.surface->pitch) * s.surface->h;
    Uint8 *pixels = static_cast<Uint8 *>(s.surface->pixels);
    std::memset(pixels, 0x5A, taille);
    std::vector<Uint8> avant(pixels, pixels + taille);

    setPixel(5, 3, 0x11223344u);

    size_t debut = size_t(3) * s.surface->pitch + 5 * octets;
    for (size_t i = 0; i < taille; i++) {
        if (i >= debut && i < debut + octets)
            EXPECT_EQ(pixels[i], c.attendu[i - debut]) << "byte " << i - debut;
        else
            ASSERT_EQ(pixels[i], avant[i]) << "byte " << i << " outside the pixel changed";
    }
}

std::vector<Uint8> octets_hote(Uint32 v, int n) {
    std::vector<Uint8> r(n);
    if (n == 2) {
        Uint16 m = Uint16(v);
        std::memcpy(r.data(), &m, 2);
    } else {
        std::memcpy(r.data(), &v, 4);
    }
    return r;
}

INSTANTIATE_TEST_SUITE_P(Vecteur, SetPixel,
                         ::testing::Values(cas_pixel{8, {0x44}},
                                           cas_pixel{16, octets_hote(0x3344, 2)},
                                           cas_pixel{24, {0x44, 0x33, 0x22}},
                                           cas_pixel{32, octets_hote(0x11223344u, 4)}),
                         [](const ::testing::TestParamInfo<cas_pixel> &i) {
                             return std::to_string(i.param.bits) + "bits";
                         });

// ligne: the pixels written, in the order they are written does not matter here.
struct cas_ligne {
    int x1, y1, x2, y2;
    std::vector<std::pair<int, int>> pixels;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const cas_ligne &c, std::ostream *os) {
    *os << "(" << c.x1 << ", " << c.y1 << ") to (" << c.x2 << ", " << c.y2 << ")";
}

class Ligne : public ::testing::TestWithParam<cas_ligne> {};

TEST_P(Ligne, WritesThePixelsOfTheSegment) {
    const cas_ligne &c = GetParam();
    surface_echangee s(16, 16, 32);
    ASSERT_NE(s.surface, nullptr);
    ligne(c.x1, c.y1, c.x2, c.y2, 0xFFu);
    std::vector<std::pair<int, int>> ecrits;
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) {
            Uint32 p;
            std::memcpy(&p, static_cast<Uint8 *>(s.surface->pixels) + y * s.surface->pitch + 4 * x,
                        4);
            if (p != 0)
                ecrits.push_back({x, y});
        }
    std::vector<std::pair<int, int>> attendu = c.pixels;
    std::sort(attendu.begin(), attendu.end(), [](auto a, auto b) {
        return a.second != b.second ? a.second < b.second : a.first < b.first;
    });
    EXPECT_EQ(ecrits, attendu);
}

INSTANTIATE_TEST_SUITE_P(Vecteur, Ligne,
                         ::testing::Values(cas_ligne{0, 0, 3, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 1}}},
                                           cas_ligne{3, 1, 0, 0, {{3, 1}, {2, 1}, {1, 1}, {0, 0}}},
                                           cas_ligne{10, 10, 10, 10, {{10, 10}}},
                                           cas_ligne{2, 5, 2, 8, {{2, 5}, {2, 6}, {2, 7}, {2, 8}}},
                                           cas_ligne{4, 4, 1, 7, {{4, 4}, {3, 5}, {2, 6}, {1, 7}}}),
                         [](const ::testing::TestParamInfo<cas_ligne> &i) {
                             const cas_ligne &c = i.param;
                             return "from_" + std::to_string(c.x1) + "_" + std::to_string(c.y1) +
                                    "_to_" + std::to_string(c.x2) + "_" + std::to_string(c.y2);
                         });

} // namespace
