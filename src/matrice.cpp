#include "matrice.h"

static bool dedans(int i, int j) {
    return i >= 0 && i <= 2 && j >= 0 && j <= 2;
}

matrice::matrice() : m{} {}

matrice::matrice(float (*valeurs)[3]) {
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            m[i][j] = valeurs[i][j];
}

void matrice::set(float m00, float m01, float m02, float m10, float m11, float m12, float m20,
                  float m21, float m22) {
    m[0][0] = m00;
    m[0][1] = m01;
    m[0][2] = m02;
    m[1][0] = m10;
    m[1][1] = m11;
    m[1][2] = m12;
    m[2][0] = m20;
    m[2][1] = m21;
    m[2][2] = m22;
}

void matrice::set(int i, int j, float v) {
    if (dedans(i, j))
        m[i][j] = v;
}

float matrice::get(int i, int j) const {
    return dedans(i, j) ? m[i][j] : 0;
}

matrice *matrice::operator+(const matrice &o) const {
    matrice *r = new matrice();
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            r->m[i][j] = m[i][j] + o.m[i][j];
    return r;
}

matrice *matrice::operator-(const matrice &o) const {
    matrice *r = new matrice();
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            r->m[i][j] = m[i][j] - o.m[i][j];
    return r;
}

matrice *matrice::operator*(const matrice &o) const {
    matrice *r = new matrice();
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            for (int k = 0; k < 3; k++)
                r->m[i][j] = r->m[i][j] + m[i][k] * o.m[k][j];
    return r;
}

matrice &matrice::operator=(const matrice &o) {
    if (this != &o)
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++)
                m[i][j] = o.m[i][j];
    return *this;
}

bool matrice::operator==(const matrice &o) const {
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            if (!(m[i][j] == o.m[i][j]))
                return false;
    return true;
}

bool matrice::operator!=(const matrice &o) const {
    return !(*this == o);
}
