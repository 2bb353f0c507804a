#include "scene.h"

#include <cmath>

static void cos_sin(float a, float &c, float &s) {
    c = float(std::cos(double(a)));
    s = float(std::sin(double(a)));
}

void rotation_x(matrice &m, float a) {
    float c, s;
    cos_sin(a, c, s);
    m.set(1, 0, 0, 0, c, -s, 0, s, c);
}

void rotation_y(matrice &m, float a) {
    float c, s;
    cos_sin(a, c, s);
    m.set(c, 0, -s, 0, 1, 0, s, 0, c);
}

void rotation_z(matrice &m, float a) {
    float c, s;
    cos_sin(a, c, s);
    m.set(c, -s, 0, s, c, 0, 0, 0, 1);
}

// The sum is made in double and stored back as a float, so five steps down from the start do
// not land on zero exactly.
static void changer(float &angle, double pas, matrice &m, void (*construire)(matrice &, float)) {
    angle = float(double(angle) + pas);
    construire(m, angle);
}

scene::scene(Uint32 blanc)
    : voiture1(1), voiture2(2), selection(&cube1), num_selection(1), cible(&sphere2), num_cible(1),
      rot_x(-1), rot_y(-1), rot_z(-1), facteur(2.0f), dep_droite(4, 0, 0, blanc),
      dep_gauche(-4, 0, 0, blanc), dep_haut(0, -4, 0, blanc), dep_bas(0, 4, 0, blanc),
      dep_pres(0, 0, -4, blanc), dep_loin(0, 0, 4, blanc), explosion(-1), morphing(-1),
      pause(SDL_Delay) {
    angles_de_depart();
    mat_agrandir.set(facteur, 0, 0, 0, facteur, 0, 0, 0, facteur);
    mat_reduire.set(1 / facteur, 0, 0, 0, 1 / facteur, 0, 0, 0, 1 / facteur);
    placer_au_depart();
}

void scene::angles_de_depart() {
    angle_x = angle_y = angle_z = ANGLE_DEPART;
    rotation_x(mat_x, angle_x);
    rotation_y(mat_y, angle_y);
    rotation_z(mat_z, angle_z);
}

// Thirty single steps of 4, not one of 120: the sums are rounded as the keys would round them.
void scene::placer_au_depart() {
    for (int i = 0; i < 30; i++) {
        pyramide1.translation(&dep_droite);
        pyramide1.translation(&dep_bas);
        cube1.translation(&dep_haut);
    }
}

// Toggles, cycles and scalings pause 100 ms so that a short tap acts once; the other keys act
// again in every frame for as long as they are held.
void scene::touche(SDLKey code, int &effacer) {
    switch (code) {
    case SDLK_RETURN:
        if (morphing > 0)
            morphing = -morphing;
        explosion = -explosion;
        break;
    case SDLK_SPACE:
        if (explosion > 0)
            explosion = -explosion;
        morphing = -morphing;
        break;
    case SDLK_c:
        selection_suivante();
        break;
    case SDLK_v:
        cible_suivante();
        break;
    case SDLK_h:
        selection->homothetie(&mat_agrandir);
        break;
    case SDLK_j:
        selection->homothetie(&mat_reduire);
        break;
    case SDLK_KP3:
        rot_z = -rot_z;
        break;
    case SDLK_KP6:
        rot_y = -rot_y;
        break;
    case SDLK_KP9:
        rot_x = -rot_x;
        break;
    case SDLK_KP_PERIOD:
        effacer = -effacer;
        break;
    default:
        touche_sans_pause(code, effacer);
        return;
    }
    pause(100);
}

void scene::touche_sans_pause(SDLKey code, int &effacer) {
    switch (code) {
    case SDLK_a:
        selection->translation(&dep_loin);
        break;
    case SDLK_z:
        selection->translation(&dep_pres);
        break;
    case SDLK_UP:
        selection->translation(&dep_haut);
        break;
    case SDLK_DOWN:
        selection->translation(&dep_bas);
        break;
    case SDLK_RIGHT:
        selection->translation(&dep_droite);
        break;
    case SDLK_LEFT:
        selection->translation(&dep_gauche);
        break;
    case SDLK_KP0:
        reset(effacer);
        break;
    case SDLK_KP1:
        changer(angle_z, PAS_ANGLE, mat_z, rotation_z);
        break;
    case SDLK_KP2:
        changer(angle_z, -PAS_ANGLE, mat_z, rotation_z);
        break;
    case SDLK_KP4:
        changer(angle_y, PAS_ANGLE, mat_y, rotation_y);
        break;
    case SDLK_KP5:
        changer(angle_y, -PAS_ANGLE, mat_y, rotation_y);
        break;
    case SDLK_KP7:
        changer(angle_x, PAS_ANGLE, mat_x, rotation_x);
        break;
    case SDLK_KP8:
        changer(angle_x, -PAS_ANGLE, mat_x, rotation_x);
        break;
    default: // not a key of the viewer
        break;
    }
}

void scene::selection_suivante() {
    objet3d *cycle[4] = {&cube1, &sphere1, &pyramide1, &voiture1};
    selection = cycle[num_selection];
    num_selection = (num_selection + 1) % 4;
}

void scene::cible_suivante() {
    objet3d *cycle[4] = {&sphere2, &cube2, &pyramide2, &voiture2};
    cible = cycle[num_cible];
    num_cible = (num_cible + 1) % 4;
}

// Selection, target, the hidden clouds, the scalings and the moves stay; the start-up placement
// is not repeated, so the cube and the pyramid come back to where their shapes build them.
void scene::reset(int &effacer) {
    angles_de_depart();
    rot_z = rot_y = rot_x = -1;
    effacer = 1;
    morphing = -1;
    explosion = -1;
    cube1.reset();
    sphere1.reset();
    pyramide1.reset();
    voiture1.reset();
}

void scene::dessine() const {
    cube1.dessine();
    sphere1.dessine();
    pyramide1.dessine();
    voiture1.dessine();
}

void scene::mise_a_jour() {
    objet3d *montres[4] = {&cube1, &sphere1, &pyramide1, &voiture1};
    if (rot_x > 0)
        for (objet3d *o : montres)
            o->rotation(&mat_x);
    if (rot_y > 0)
        for (objet3d *o : montres)
            o->rotation(&mat_y);
    if (rot_z > 0)
        for (objet3d *o : montres)
            o->rotation(&mat_z);
    if (explosion > 0)
        selection->explose();
    if (morphing > 0)
        selection->prendlaforme(cible);
}
