#ifndef VOITURE_H
#define VOITURE_H

#include "objet3d.h"

#include <cstdio>

// A white car read from a point file of x y z triples in eighths of a screen unit. Points past
// nb_points are spare: never set here, they keep whatever was done to them.
class voiture : public objet3d {
  public:
    explicit voiture(int modele); // 1: "voiture1.txt", 2: "voiture2.txt", else an empty model
    void reset();                 // reads the file again

    int nb_points;
    char nom_fichier[28];
};

// Reads n triples "x y z" in file units into points 0 .. n-1, divided by 8. Returns 0 when all
// were read, else the number, counted from 1, of the first triple that is missing, not a
// number or not finite; the points before it are set, it and those after it are untouched.
int lire_points(FILE *f, vecteur *points, int n);

#endif
