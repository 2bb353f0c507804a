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
    void set(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21,
             float m22);
    void set(int i, int j, float v); // ignored outside 0..2
    float get(int i, int j) const;   // 0 outside 0..2

    // Each returns one new object on the heap that the caller deletes at once.
    matrice *operator+(const matrice &o) const;
    matrice *operator-(const matrice &o) const;
    matrice *operator*(const matrice &o) const;
    // Defined here so that a rotation, which makes one per point, can inline it.
    vecteur *operator*(vecteur &p) const {
        vecteur *r = new vecteur();
        float x = p.get_x(), y = p.get_y(), z = p.get_z();
        r->set_x(ligne_fois_point(m[0], x, y, z));
        r->set_y(ligne_fois_point(m[1], x, y, z));
        r->set_z(ligne_fois_point(m[2], x, y, z));
        return r;
    }

    matrice &operator=(const matrice &o);
    bool operator==(const matrice &o) const;
    bool operator!=(const matrice &o) const;

  private:
    // One row times the point: the first product is rounded to float; the second and third are
    // exact in double and are added to the running float, each sum rounded back to float.
    static float ligne_fois_point(const float *ligne, float x, float y, float z) {
        float s = ligne[0] * x;
        s = float(double(s) + double(ligne[1]) * double(y));
        s = float(double(s) + double(ligne[2]) * double(z));
        return s;
    }

    float m[3][3];
};

#endif
