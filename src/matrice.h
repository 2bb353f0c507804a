#ifndef MATRICE_H
#define MATRICE_H

#include "vecteur.h"

// A 3 x 3 single-precision matrix, row-major; a point multiplies it as a column on the right.
class matrice {
  public:
    matrice(); // the zero matrix
    explicit matrice(float (*valeurs)[3]);
    matrice(const matrice &) = default;

    // Row 0 first, then row 1, then row 2.
    void set(float m00, float m01, float m02, float m10, float m11, float m12, float m20,
             float m21, float m22);
    void set(int i, int j, float v); // ignored outside 0..2
    float get(int i, int j) const;   // 0 outside 0..2

    // Each returns one new object on the heap that the caller deletes at once.
    matrice *operator+(const matrice &o) const;
    matrice *operator-(const matrice &o) const;
    matrice *operator*(const matrice &o) const;
    vecteur *operator*(vecteur &p) const;

    matrice &operator=(const matrice &o);
    bool operator==(const matrice &o) const;
    bool operator!=(const matrice &o) const;

  private:
    float m[3][3];
};

#endif
