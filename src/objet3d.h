#ifndef OBJET3D_H
#define OBJET3D_H

#include "matrice.h"
#include "vecteur.h"

const int NB_POINTS = 1200;

// A cloud of NB_POINTS points and its centre. Every operation runs over all the points in
// index order, whatever a shape actually filled; the order matters to morphing, which pairs
// point i with point i of the target.
class objet3d {
  public:
    objet3d(); // every point and the centre at the white origin

    void calcul_centre(); // the mean of all NB_POINTS points
    void dessine() const; // the screen must be locked
    void translation(vecteur *deplacement);
    void rotation(matrice *m);   // about the centre, which stays where it is
    void homothetie(matrice *m); // about the origin, then the centre is recomputed

    void explose();                    // one random step of -1, 0 or +1 per axis
    void prendlaforme(objet3d *cible); // one unit per axis toward the target's shape

    vecteur points[NB_POINTS];
    vecteur centre;
};

#endif
