/*
 * Computes the picture that a scenario expects on the screen: clouds of 1200 coloured points are
 * built, moved or turned, then projected onto a black image. Each cloud carries its centre beside
 * its points, and a builder fills the points before centrer measures it. Later moves pivot on that
 * stored centre or align by it, so code that changes points must keep it in step. The order of
 * operations and the float or double type of each step matter too, because scenario::montre
 * compares pictures pixel for pixel.
 */
#include "modele.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

const uint32_t ANNEAUX[6] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFF6400, 0x00FF64, 0x0064FF};

nuage cube_bati() {
    // The two fixed coordinates of the four edges of each direction.
    const int coins[4][2] = {{-50, -50}, {-50, 50}, {50, -50}, {50, 50}};
    nuage o;
    for (int b = 0; b < 12; b++)
        for (int i = 0; i < 100; i++) {
            // Runs from -50 to 49, so corner (50, 50, 50) belongs to no edge and the centre lies
            // at -200 / 1200, about -0.17, on each axis.
            float t = float(i - 50), u = float(coins[b % 4][0]), v = float(coins[b % 4][1]);
            point_modele &q = o.p[size_t(100 * b + i)];
            if (b < 4)
                q = {t, u, v, JAUNE};
            else if (b < 8)
                q = {u, t, v, JAUNE};
            else
                q = {u, v, t, JAUNE};
        }
    centrer(o);
    return o;
}

nuage pyramide_batie() {
    nuage o;
    for (int k = 0; k < 8; k++)
        for (int i = 0; i < 150; i++) {
            float t = float(i - 75);
            // Integer division gives each height twice: the 150 points of a slanted edge are 75
            // pairs, from a base corner at y = 75 to y = 1, just short of the apex at the origin.
            int h = i / 2;
            float b = float(h - 75), c = float(75 - h);
            const float rangs[8][3] = {{-75, 75, t}, {75, 75, t}, {t, 75, -75}, {t, 75, 75},
                                       {b, c, c},    {c, c, c},   {b, c, b},    {c, c, b}};
            o.p[size_t(150 * k + i)] = {rangs[k][0], rangs[k][1], rangs[k][2], MAUVE};
        }
    centrer(o);
    return o;
}

nuage sphere_batie() {
    const float rayons[6] = {24.7f, 47.9f, 68.1f, 68.1f, 47.9f, 24.7f};
    const float profondeurs[6] = {-68.1f, -47.9f, -24.7f, 24.7f, 47.9f, 68.1f};
    nuage o;
    // The angle is summed in float: that rounding is what makes exactly 200 steps.
    float a = 0;
    // The bound on j keeps the index within the cloud: the last one is 200 * 5 + 199 = 1199.
    for (int j = 0; double(a) < 6.283185307179586 && j < 200; j++) {
        for (int k = 0; k < 6; k++) {
            double r = double(rayons[k]);
            o.p[size_t(200 * k + j)] = {float(r * std::cos(double(a))),
                                        float(r * std::sin(double(a))), profondeurs[k], ANNEAUX[k]};
        }
        a = float(double(a) + 0.031415926535897934);
    }
    centrer(o);
    return o;
}

nuage voiture_batie(const std::string &fichier, int n) {
    nuage o;
    relire_voiture(o, fichier, n);
    return o;
}

// n must not exceed 1200, as the index is not checked. When the file runs short, the points read
// so far are already replaced but the centre is still the old one.
void relire_voiture(nuage &o, const std::string &fichier, int n) {
    std::FILE *f = std::fopen(fichier.c_str(), "r");
    if (f == nullptr)
        throw std::runtime_error("cannot read " + fichier);
    for (int i = 0; i < n; i++) {
        float x, y, z;
        if (std::fscanf(f, "%f %f %f", &x, &y, &z) != 3) {
            std::fclose(f);
            throw std::runtime_error(fichier + ": fewer than " + std::to_string(n) + " points");
        }
        o.p[size_t(i)] = {x / 8, y / 8, z / 8, BLANC};
    }
    std::fclose(f);
    for (point_modele &q : o.p)
        q.couleur = BLANC;
    // The spare points count in the mean too, so where they were left shifts the car's centre.
    centrer(o);
}

void centrer(nuage &o) {
    float sx = 0, sy = 0, sz = 0;
    for (const point_modele &q : o.p) {
        sx += q.x;
        sy += q.y;
        sz += q.z;
    }
    o.cx = sx / 1200.0f;
    o.cy = sy / 1200.0f;
    o.cz = sz / 1200.0f;
}

void deplacer(nuage &o, float dx, float dy, float dz) {
    for (point_modele &q : o.p) {
        q.x += dx;
        q.y += dy;
        q.z += dz;
    }
    // The centre is shifted like a point, not measured again, so its rounding can differ from what
    // centrer would give.
    o.cx += dx;
    o.cy += dy;
    o.cz += dz;
}

matrice3 rotation_x(float a) {
    float c = float(std::cos(double(a))), s = float(std::sin(double(a)));
    return {{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
}

matrice3 rotation_y(float a) {
    float c = float(std::cos(double(a))), s = float(std::sin(double(a)));
    return {{{c, 0, -s}, {0, 1, 0}, {s, 0, c}}};
}

matrice3 rotation_z(float a) {
    float c = float(std::cos(double(a))), s = float(std::sin(double(a)));
    return {{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
}

matrice3 diagonale(float f) {
    return {{{f, 0, 0}, {0, f, 0}, {0, 0, f}}};
}

namespace {

// Each row: the first product rounded to float, then each further product added exactly and
// the sum rounded to float.
void produit(const matrice3 &m, float x, float y, float z, float r[3]) {
    for (int i = 0; i < 3; i++) {
        float v = m.m[i][0] * x;
        // A product of two floats needs at most 48 bits and fits a double's 53, so only the sum is
        // rounded.
        v = float(double(v) + double(m.m[i][1]) * double(y));
        v = float(double(v) + double(m.m[i][2]) * double(z));
        r[i] = v;
    }
}

} // namespace

// M.(p - c) + c, evaluated as (M.p + (-(M.c))) + c, each sum rounded to float.
void tourner(nuage &o, const matrice3 &m) {
    float mc[3];
    produit(m, o.cx, o.cy, o.cz, mc);
    float d[3] = {-mc[0], -mc[1], -mc[2]};
    for (point_modele &q : o.p) {
        float mp[3];
        produit(m, q.x, q.y, q.z, mp);
        float r[3] = {mp[0] + d[0], mp[1] + d[1], mp[2] + d[2]};
        q.x = r[0] + o.cx;
        q.y = r[1] + o.cy;
        q.z = r[2] + o.cz;
    }
}

void transformer(nuage &o, const matrice3 &m) {
    for (point_modele &q : o.p) {
        float r[3];
        produit(m, q.x, q.y, q.z, r);
        q.x = r[0];
        q.y = r[1];
        q.z = r[2];
    }
    // Unlike tourner, this moves the centre as well: halving a cloud centred at y = -120 brings it
    // to about -60.
    centrer(o);
}

void vers_la_forme(nuage &o, const nuage &cible) {
    // Shifts the target onto the cloud's own centre, so the shape changes without travelling to
    // where the target lies.
    float ox = o.cx - cible.cx, oy = o.cy - cible.cy, oz = o.cz - cible.cz;
    // A coordinate never rests: with a goal of 10, it goes from 10 to 9, then back to 10.
    auto pas = [](float &v, float but) { v = v < but ? v + 1 : v - 1; };
    for (size_t i = 0; i < o.p.size(); i++) {
        pas(o.p[i].x, cible.p[i].x + ox);
        pas(o.p[i].y, cible.p[i].y + oy);
        pas(o.p[i].z, cible.p[i].z + oz);
    }
}

scene_modele scene_modele::batie(const std::string &dossier_voitures) {
    scene_modele s;
    s.cube = cube_bati();
    s.sphere = sphere_batie();
    s.pyramide = pyramide_batie();
    s.voiture = voiture_batie(dossier_voitures + "/voiture1.txt", 1065);
    s.sphere_cible = s.sphere;
    return s;
}

void scene_modele::reinitialiser(const std::string &dossier_voitures) {
    cube = cube_bati();
    sphere = sphere_batie();
    pyramide = pyramide_batie();
    // Read into the existing cloud, so points 1065 to 1199 keep their places; sphere_cible is not
    // touched either.
    relire_voiture(voiture, dossier_voitures + "/voiture1.txt", 1065);
}

scene_modele scene_modele::au_depart(const std::string &dossier_voitures) {
    scene_modele s = batie(dossier_voitures);
    // Thirty small moves round the cube's fractional centre each time, which a single move of 120
    // need not reproduce.
    for (int i = 0; i < 30; i++) {
        deplacer(s.pyramide, 4, 0, 0);
        deplacer(s.pyramide, 0, 4, 0);
        deplacer(s.cube, 0, -4, 0);
    }
    return s;
}

// The viewer at z = -500, the picture plane at z = 0; the sums in double, then the floor. The
// first column and the first row are never drawn.
bool projeter(const point_modele &q, int &sx, int &sy) {
    // Written as a negation so that a NaN depth is refused too; past it, the divisor is above
    // zero.
    if (!(q.z > -500.0f))
        return false;
    double profondeur = double(q.z) + 500.0;
    double x = std::floor(double(q.x) * 500.0 / profondeur + 512.0);
    double y = std::floor(double(q.y) * 500.0 / profondeur + 384.0);
    // Tested while still double, since converting a value outside int's range is undefined.
    if (!(x > 0 && x < LARGEUR && y > 0 && y < HAUTEUR))
        return false;
    sx = int(x);
    sy = int(y);
    return true;
}

// There is no depth test: the later point wins a shared pixel, so in rendu the car covers whatever
// it overlaps.
void dessiner(image &im, const nuage &o) {
    for (const point_modele &q : o.p) {
        int x, y;
        if (projeter(q, x, y))
            im.at(x, y) = q.couleur;
    }
}

image scene_modele::rendu() const {
    image im(LARGEUR, HAUTEUR);
    dessiner(im, cube);
    dessiner(im, sphere);
    dessiner(im, pyramide);
    dessiner(im, voiture);
    return im;
}
