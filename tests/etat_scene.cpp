/*
 * Takes a snapshot of a scene and tells in words how two snapshots differ. The constructor copies
 * the eight clouds, the matrices and the scalar state, and turns the scene's pointers into
 * indices, so that snapshots of two separate scenes can be compared. The comparison then goes
 * through the same fields and gathers one piece of text per mismatch, so an empty string means
 * that none was found.
 */
#include "etat_scene.h"

#include <cstring>
#include <sstream>

namespace {

const objet3d *nuages(const scene &s, int i) {
    // This order gives each cloud its index, and `noms` must follow it or a difference is reported
    // under the wrong name.
    const objet3d *tous[8] = {&s.cube1,     &s.cube2,     &s.sphere1,  &s.sphere2,
                              &s.pyramide1, &s.pyramide2, &s.voiture1, &s.voiture2};
    return tous[i];
}

int place(const scene &s, const objet3d *o) {
    for (int i = 0; i < 8; i++)
        if (nuages(s, i) == o)
            return i;
    // Null, or a pointer to anything but this scene's own eight clouds, so two such pointers
    // compare as equal.
    return -1;
}

// Stricter than ==, as 0.0 and -0.0 differ, yet a NaN equals a NaN of the same bits, so a repeated
// computation must match exactly.
bool memes_bits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool memes_points(const vecteur &a, const vecteur &b) {
    return memes_bits(a.get_x(), b.get_x()) && memes_bits(a.get_y(), b.get_y()) &&
           memes_bits(a.get_z(), b.get_z()) && a.get_color() == b.get_color();
}

bool memes_matrices(const matrice &a, const matrice &b) {
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            if (!memes_bits(a.get(i, j), b.get(i, j)))
                return false;
    return true;
}

const char *noms[8] = {"cube1",     "cube2",     "sphere1",  "sphere2",
                       "pyramide1", "pyramide2", "voiture1", "voiture2"};

} // namespace

etat_scene::etat_scene(const scene &s, int effacer)
    : selection(place(s, s.selection)), num_selection(s.num_selection), cible(place(s, s.cible)),
      num_cible(s.num_cible), angle_x(s.angle_x), angle_y(s.angle_y), angle_z(s.angle_z),
      rot_x(s.rot_x), rot_y(s.rot_y), rot_z(s.rot_z), mat_x(s.mat_x), mat_y(s.mat_y),
      mat_z(s.mat_z), mat_agrandir(s.mat_agrandir), mat_reduire(s.mat_reduire),
      explosion(s.explosion), morphing(s.morphing), effacer(effacer) {
    for (int i = 0; i < 8; i++)
        objets.push_back(*nuages(s, i));
}

bool memes_nuages(const objet3d &a, const objet3d &b) {
    for (int i = 0; i < NB_POINTS; i++)
        if (!memes_points(a.points[i], b.points[i]))
            return false;
    return memes_points(a.centre, b.centre);
}

// With the selection on cube1 in one and voiture1 in the other, the text is "selection: 0 vs 6; ".
std::string difference(const etat_scene &a, const etat_scene &b) {
    std::ostringstream d;
    for (int i = 0; i < 8; i++)
        if (!memes_nuages(a.objets[i], b.objets[i]))
            d << noms[i] << " differs; ";
    auto entier = [&](const char *nom, int x, int y) {
        if (x != y)
            d << nom << ": " << x << " vs " << y << "; ";
    };
    entier("selection", a.selection, b.selection);
    entier("num_selection", a.num_selection, b.num_selection);
    entier("cible", a.cible, b.cible);
    entier("num_cible", a.num_cible, b.num_cible);
    entier("rot_x", a.rot_x, b.rot_x);
    entier("rot_y", a.rot_y, b.rot_y);
    entier("rot_z", a.rot_z, b.rot_z);
    entier("explosion", a.explosion, b.explosion);
    entier("morphing", a.morphing, b.morphing);
    entier("effacer", a.effacer, b.effacer);
    // The stream prints six significant digits, so values that differ only in their last bits can
    // read alike, as in "angle_x: 0.1 vs 0.1; ".
    auto reel = [&](const char *nom, float x, float y) {
        if (!memes_bits(x, y))
            d << nom << ": " << x << " vs " << y << "; ";
    };
    reel("angle_x", a.angle_x, b.angle_x);
    reel("angle_y", a.angle_y, b.angle_y);
    reel("angle_z", a.angle_z, b.angle_z);
    auto mat = [&](const char *nom, const matrice &x, const matrice &y) {
        if (!memes_matrices(x, y))
            d << nom << " differs; ";
    };
    mat("mat_x", a.mat_x, b.mat_x);
    mat("mat_y", a.mat_y, b.mat_y);
    mat("mat_z", a.mat_z, b.mat_z);
    mat("mat_agrandir", a.mat_agrandir, b.mat_agrandir);
    mat("mat_reduire", a.mat_reduire, b.mat_reduire);
    return d.str();
}
