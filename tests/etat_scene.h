#ifndef ETAT_SCENE_H
#define ETAT_SCENE_H

#include "scene.h"

#include <string>
#include <vector>

// A copy of everything a scene holds, with the selection and the target named by their place
// among the eight clouds, so that a state can be changed by hand and compared with another.
struct etat_scene {
    explicit etat_scene(const scene &s, int effacer);

    std::vector<objet3d> objets; // cube1, cube2, sphere1, sphere2, pyramide1, pyramide2,
                                 // voiture1, voiture2
    int selection, num_selection, cible, num_cible;
    float angle_x, angle_y, angle_z;
    int rot_x, rot_y, rot_z;
    matrice mat_x, mat_y, mat_z, mat_agrandir, mat_reduire;
    int explosion, morphing, effacer;
};

enum { CUBE1, CUBE2, SPHERE1, SPHERE2, PYRAMIDE1, PYRAMIDE2, VOITURE1, VOITURE2 };

// Empty when the two states are the same to the bit, else what differs first.
std::string difference(const etat_scene &a, const etat_scene &b);

// Whether two clouds hold the same points and centre, to the bit.
bool memes_nuages(const objet3d &a, const objet3d &b);

#endif
