#ifndef SCENE_H
#define SCENE_H

#include "cube.h"
#include "pyramide.h"
#include "sphere.h"
#include "voiture.h"

#include <SDL.h>

// A rotation step per frame of pi/72, held as a float; keys change it by pi/360.
const float ANGLE_DEPART = float(3.14159265358979323846 / 72);
const double PAS_ANGLE = 3.14159265358979323846 / 360;

// What the viewer shows and what the keys drive: four shown clouds, four hidden morph targets
// and the control state. It is about 150 KB and lives on the entry's stack, never on the heap.
class scene {
  public:
    explicit scene(Uint32 blanc); // builds the eight clouds in order, then places them

    void touche(SDLKey code, int &effacer); // one key-down other than Escape
    void dessine() const;                   // the screen must be locked
    void mise_a_jour();                     // the frame's rotations, then the effect

    // The eight clouds, built in this order: a missing "voiture1.txt" is reported before
    // "voiture2.txt" is looked for.
    cube cube1, cube2;
    sphere sphere1, sphere2;
    pyramide pyramide1, pyramide2;
    voiture voiture1, voiture2;

    objet3d *selection;
    int num_selection;
    objet3d *cible;
    int num_cible;

    float angle_x, angle_y, angle_z;
    int rot_x, rot_y, rot_z;
    matrice mat_x, mat_y, mat_z;

    float facteur;
    matrice mat_agrandir, mat_reduire;

    vecteur dep_droite, dep_gauche, dep_haut, dep_bas, dep_pres, dep_loin;

    int explosion;
    int morphing;

    // The pause after a toggle key, replaceable so that tests need not wait.
    void (*pause)(Uint32 ms);

  private:
    void touche_sans_pause(SDLKey code, int &effacer);
    void placer_au_depart();
    void angles_de_depart();
    void reset(int &effacer);
    void selection_suivante();
    void cible_suivante();
};

// The rotations by a about X (y toward z), Y (x toward z) and Z (x toward y).
void rotation_x(matrice &m, float a);
void rotation_y(matrice &m, float a);
void rotation_z(matrice &m, float a);

#endif
