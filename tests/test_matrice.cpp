#include "ecran_test.h"
#include "matrice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

const float nan_f = std::numeric_limits<float>::quiet_NaN();

class Matrice : public ::testing::Test {
  protected:
    void SetUp() override { ecran_ouvert(); }

    static Uint32 blanc() { return SDL_MapRGB(ecran->format, 255, 255, 255); }

    // A matrix of finite, unequal elements whose products are exact in float.
    static matrice quelconque() {
        matrice a;
        a.set(1, 2, 3, -4, 5, 6, 7, -8, 9);
        return a;
    }

    static matrice identite() {
        matrice i;
        i.set(1, 0, 0, 0, 1, 0, 0, 0, 1);
        return i;
    }

    static void attendu(const matrice &m, std::initializer_list<float> valeurs) {
        int k = 0;
        for (float v : valeurs) {
            EXPECT_EQ(m.get(k / 3, k % 3), v) << "element " << k / 3 << "," << k % 3;
            k++;
        }
    }

    static void attendu(vecteur *p, float x, float y, float z) {
        EXPECT_EQ(p->get_x(), x);
        EXPECT_EQ(p->get_y(), y);
        EXPECT_EQ(p->get_z(), z);
        EXPECT_EQ(p->get_color(), blanc());
    }
};

TEST_F(Matrice, DefaultIsTheZeroMatrix) {
    matrice m;
    vecteur p(1, 2, 3, 0x123456);
    vecteur *r = m * p;
    attendu(r, 0, 0, 0);
    delete r;
}

TEST_F(Matrice, SetTakesRowsInOrderAndThePointIsAColumn) {
    matrice echelle;
    echelle.set(2, 0, 0, 0, 2, 0, 0, 0, 2);
    vecteur p(1, -2, 3, 0x123456);
    vecteur *r = echelle * p;
    attendu(r, 2, -4, 6);
    delete r;

    const float c = 0.6f, s = 0.8f;
    matrice rx;
    rx.set(1, 0, 0, 0, c, -s, 0, s, c);
    vecteur y(0, 1, 0, 0);
    r = rx * y;
    attendu(r, 0, c, s);
    delete r;

    matrice a = quelconque();
    vecteur un(1, 10, 100, 0);
    r = a * un;
    attendu(r, 321, 646, 827);
    delete r;
    EXPECT_EQ(p.get_x(), 1); // the operand is left as it was
    EXPECT_EQ(p.get_color(), 0x123456u);
}

TEST_F(Matrice, ArrayConstructorCopiesRowMajor) {
    float valeurs[3][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    matrice m(valeurs);
    attendu(m, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    valeurs[0][0] = 42;
    EXPECT_EQ(m.get(0, 0), 1);
}

// Each row: the first product rounded to float, then the second and third added to it exactly
// (in double) with the running sum rounded to float after each addition. Here every row lands
// on another float if the middle rounding is skipped (all in double) or if it rounds the
// products first (all in float). An optimiser that merges the rows' sums loses that rounding.
TEST_F(Matrice, ProductWithAPointRoundsTheRunningSumOfEveryRow) {
    const float a = 1.0f + 0x1p-23f;
    const float petit = 0x1p-25f;
    matrice m;
    m.set(a, 1, 1, 1, a, 1, 1, 1, a);
    vecteur p(a, petit, petit, 0);
    vecteur *r = m * p;
    EXPECT_EQ(r->get_x(), 1.0f + 0x1p-22f) << std::hexfloat << r->get_x();
    EXPECT_EQ(r->get_y(), a) << std::hexfloat << r->get_y();
    EXPECT_EQ(r->get_z(), a) << std::hexfloat << r->get_z();
    delete r;
}

TEST_F(Matrice, TheSecondProductIsAddedUnrounded) {
    // 3 * (1 + 2^-23) is not a float; rounding it before the addition would change the sum.
    const float u = 1.0f + 0x1p-23f;
    matrice m;
    m.set(1, 3, 0, 0, 0, 0, 0, 0, 0);
    vecteur p(0x1p-22f, u, 0, 0);
    vecteur *r = m * p;
    float attendu_x = float(double(0x1p-22f) + 3.0 * double(u));
    float arrondi_avant = 0x1p-22f + float(3.0f * u);
    ASSERT_NE(attendu_x, arrondi_avant);
    EXPECT_EQ(r->get_x(), attendu_x);
    delete r;
}

TEST_F(Matrice, OutOfRangeSetAndGetDoNothing) {
    matrice m = quelconque();
    for (auto ij : {std::pair<int, int>{3, 0}, {0, -1}, {0, 3}, {-1, 0}, {3, 3}})
        m.set(ij.first, ij.second, 99);
    EXPECT_TRUE(m == quelconque());
    EXPECT_EQ(m.get(3, 0), 0);
    EXPECT_EQ(m.get(0, 3), 0);
    EXPECT_EQ(m.get(-1, 0), 0);
    m.set(2, 1, 42);
    EXPECT_EQ(m.get(2, 1), 42);
}

TEST_F(Matrice, SumDifferenceAndProductAreNewObjectsAndLeaveTheOperands) {
    matrice a = quelconque();
    matrice b = identite();
    matrice *s = a + b;
    matrice *d = a - b;
    matrice *p = a * b;
    EXPECT_NE(s, d);
    EXPECT_NE(d, p);
    attendu(*s, {2, 2, 3, -4, 6, 6, 7, -8, 10});
    attendu(*d, {0, 2, 3, -4, 4, 6, 7, -8, 8});
    EXPECT_TRUE(*p == a);
    delete s;
    delete d;
    delete p;
    EXPECT_TRUE(a == quelconque());
    EXPECT_TRUE(b == identite());
}

TEST_F(Matrice, ProductKeepsTheLeftFactorOnTheLeft) {
    matrice a = quelconque();
    matrice i = identite();
    matrice zero;
    matrice b;
    b.set(0, 1, 0, 0, 0, 1, 1, 0, 0); // a permutation
    matrice *ai = a * i;
    matrice *ia = i * a;
    matrice *az = a * zero;
    matrice *ab = a * b;
    matrice *ba = b * a;
    EXPECT_TRUE(*ai == a);
    EXPECT_TRUE(*ia == a);
    EXPECT_TRUE(*az == zero);
    attendu(*ab, {3, 1, 2, 6, -4, 5, 9, 7, -8}); // columns of a moved
    attendu(*ba, {-4, 5, 6, 7, -8, 9, 1, 2, 3}); // rows of a moved
    EXPECT_TRUE(*ab != *ba);
    for (matrice *m : {ai, ia, az, ab, ba})
        delete m;
}

TEST_F(Matrice, ProductAccumulatesInSinglePrecision) {
    matrice a, b;
    a.set(1, 1, 1, 0, 0, 0, 0, 0, 0);
    b.set(16777216.0f, 0, 0, 1, 0, 0, 1, 0, 0);
    matrice *p = a * b;
    EXPECT_EQ(p->get(0, 0), 16777216.0f); // each +1 is lost in float
    delete p;
}

TEST_F(Matrice, ComparisonFollowsFloatEquality) {
    matrice a = quelconque();
    EXPECT_TRUE(a == a);
    EXPECT_FALSE(a != a);

    matrice z, mz;
    mz.set(1, 1, -0.0f);
    EXPECT_TRUE(z == mz);

    matrice n = quelconque();
    n.set(2, 2, nan_f);
    EXPECT_FALSE(n == n);
    EXPECT_TRUE(n != n);

    matrice autre = quelconque();
    autre.set(2, 2, 10);
    EXPECT_FALSE(a == autre);
    EXPECT_TRUE(a != autre);
}

TEST_F(Matrice, AssignmentCopiesAndSelfAssignmentKeeps) {
    matrice a = quelconque();
    matrice b;
    b = a;
    EXPECT_TRUE(b == a);
    // Through a second name, so that clang does not reject the self-assignment it is meant to be.
    const matrice &meme = b;
    matrice &r = (b = meme);
    EXPECT_EQ(&r, &b);
    EXPECT_TRUE(b == quelconque());
}

} // namespace
