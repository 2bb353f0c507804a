#ifndef VOITURE_H
#define VOITURE_H

#include "objet3d.h"

// A white car read from a point file of x y z triples in eighths of a screen unit. Points past
// nb_points are spare: never set here, they keep whatever was done to them.
class voiture : public objet3d {
  public:
    explicit voiture(int modele); // 1: "voiture1.txt", 2: "voiture2.txt", else an empty model
    void reset();                 // reads the file again

    int nb_points;
    char nom_fichier[28];
};

#endif
