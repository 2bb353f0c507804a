#ifndef E2E_MODELE_H
#define E2E_MODELE_H

#include "image.h"

#include <array>
#include <cstdint>
#include <string>

// What the viewer should show, worked out here from its rules alone, so that a picture of the
// screen can be checked against it. Nothing of the viewer's own code is used.

const int POINTS = 1200;
const int LARGEUR = 1024;
const int HAUTEUR = 768;

const uint32_t JAUNE = 0xFFFF00;  // the cube
const uint32_t MAUVE = 0xC83296;  // the pyramid, (200, 50, 150)
const uint32_t BLANC = 0xFFFFFF;  // the car
extern const uint32_t ANNEAUX[6]; // the sphere's rings, nearest first

struct point_modele {
    float x = 0, y = 0, z = 0;
    uint32_t couleur = BLANC;
};

struct nuage {
    std::array<point_modele, POINTS> p;
    float cx = 0, cy = 0, cz = 0;
};

nuage cube_bati();
nuage pyramide_batie();
nuage sphere_batie();
// The first n triples of the file, divided by 8; the points after them stay white at the origin.
nuage voiture_batie(const std::string &fichier, int n);
// A car's reset: the first n points read again, the spare points left where they were, all
// white, recentred.
void relire_voiture(nuage &o, const std::string &fichier, int n);

void centrer(nuage &o); // the centre becomes the mean of the 1200 points, in float
void deplacer(nuage &o, float dx, float dy, float dz);

struct matrice3 {
    float m[3][3];
};
matrice3 rotation_x(float a);
matrice3 rotation_y(float a);
matrice3 rotation_z(float a);
matrice3 diagonale(float f);

void tourner(nuage &o, const matrice3 &m);        // about the centre, which stays
void transformer(nuage &o, const matrice3 &m);    // about the origin, then recentred
void vers_la_forme(nuage &o, const nuage &cible); // one morph step

// The rotation step per frame at start: pi/72 held as a float.
const float ANGLE_DEPART = float(3.14159265358979323846 / 72);

// The four shown clouds in their draw order, and the hidden sphere that is the morph target at
// start.
struct scene_modele {
    nuage cube, sphere, pyramide, voiture;
    nuage sphere_cible;

    // As built: every shape around the origin.
    static scene_modele batie(const std::string &dossier_voitures);
    // After the start-up placement: the cube 120 up, the pyramid 120 right and 120 down, made of
    // thirty steps of 4.
    static scene_modele au_depart(const std::string &dossier_voitures);
    // Keypad 0: the cube, the sphere and the pyramid built afresh, the car read again.
    void reinitialiser(const std::string &dossier_voitures);

    image rendu() const;
};

// Projects a point as the viewer does; false when it is not drawn.
bool projeter(const point_modele &q, int &sx, int &sy);
// Draws a cloud's points over a picture, in index order.
void dessiner(image &im, const nuage &o);

#endif
