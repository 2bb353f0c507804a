#include "objet3d.h"

#include <cstdlib>
#include <ctime>

objet3d::objet3d() {}

void objet3d::calcul_centre() {
    float sx = 0, sy = 0, sz = 0;
    for (const vecteur &p : points) {
        sx = sx + p.get_x();
        sy = sy + p.get_y();
        sz = sz + p.get_z();
    }
    centre.set(sx / 1200.0f, sy / 1200.0f, sz / 1200.0f);
}

void objet3d::dessine() const {
    for (const vecteur &p : points)
        p.dessine();
}

void objet3d::translation(vecteur *d) {
    float dx = d->get_x(), dy = d->get_y(), dz = d->get_z();
    for (vecteur &p : points)
        p.set(p.get_x() + dx, p.get_y() + dy, p.get_z() + dz);
    centre.set(centre.get_x() + dx, centre.get_y() + dy, centre.get_z() + dz);
}

// Evaluated as (M.p + (-M.c)) + c, each temporary released as soon as the next step used it.
void objet3d::rotation(matrice *m) {
    vecteur c = centre;
    vecteur *d = *m * c;
    d->inverse();
    for (vecteur &p : points) {
        vecteur *q = *m * p;
        vecteur *r = *q + *d;
        delete q;
        vecteur *s = *r + c;
        delete r;
        p.set(s);
        delete s;
    }
    delete d;
}

void objet3d::homothetie(matrice *m) {
    for (vecteur &p : points) {
        vecteur *q = *m * p;
        p.set(q);
        delete q;
    }
    calcul_centre();
}

// Reseeded from the clock at every call, so every call within one second gives each point the
// same step and an exploding cloud flies apart along straight lines.
void objet3d::explose() {
    std::srand(unsigned(std::time(nullptr)));
    for (vecteur &p : points) {
        float x = p.get_x() + float(std::rand() % 2);
        p.set_x(x - float(std::rand() % 2));
        float y = p.get_y() + float(std::rand() % 2);
        p.set_y(y - float(std::rand() % 2));
        float z = p.get_z() + float(std::rand() % 2);
        p.set_z(z - float(std::rand() % 2));
    }
}

static float vers(float valeur, float but) {
    return valeur < but ? valeur + 1 : valeur - 1;
}

// The target is placed with its centre on ours, afresh at every call, so moving this cloud
// carries the target's place along.
void objet3d::prendlaforme(objet3d *cible) {
    float ox = centre.get_x() - cible->centre.get_x();
    float oy = centre.get_y() - cible->centre.get_y();
    float oz = centre.get_z() - cible->centre.get_z();
    for (int i = 0; i < NB_POINTS; i++) {
        vecteur &p = points[i];
        const vecteur &t = cible->points[i];
        p.set_x(vers(p.get_x(), t.get_x() + ox));
        p.set_y(vers(p.get_y(), t.get_y() + oy));
        p.set_z(vers(p.get_z(), t.get_z() + oz));
    }
}
