#include "vecteur.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

vecteur::vecteur(float x, float y, float z, unsigned int color) : x(x), y(y), z(z), color(color) {}

// From malloc, not the global operator new: allocations() counts these points, and a count of
// global new-expressions should not see them a second time.
void *vecteur::bloc_neuf(std::size_t taille) {
    if (void *p = std::malloc(taille))
        return p;
    throw std::bad_alloc();
}

Uint32 vecteur::mapper_blanc() {
    blanc_en_cache &c = dernier_blanc;
    c.blanc = SDL_MapRGB(ecran->format, 255, 255, 255);
    c.valide = ecran->format->palette == nullptr;
    std::memcpy(&c.format, ecran->format, sizeof c.format);
    return c.blanc;
}

// The viewer sits at z = -500 looking down +z; the picture plane is z = 0, where one unit is
// one pixel. Everything is done in double precision; a point on column 0 or row 0 is dropped.
void vecteur::dessine() const {
    const int distance = 500;
    if (!(z > -distance))
        return;
    double profondeur = double(z) + distance;
    double sx = std::floor(double(x) * distance / profondeur + RESOL_X / 2);
    double sy = std::floor(double(y) * distance / profondeur + RESOL_Y / 2);
    // Compared as doubles so that NaN, infinities and values beyond an int all fall outside.
    if (!(sx > 0 && sx < RESOL_X && sy > 0 && sy < RESOL_Y))
        return;
    setPixel(int(sx), int(sy), color);
}

void setPixel(int x, int y, unsigned int couleur) {
    int octets = ecran->format->BytesPerPixel;
    Uint8 *p = static_cast<Uint8 *>(ecran->pixels) + y * ecran->pitch + x * octets;
    switch (octets) {
    case 1:
        *p = Uint8(couleur);
        break;
    case 2: {
        Uint16 mot = Uint16(couleur);
        std::memcpy(p, &mot, sizeof mot);
        break;
    }
    case 3: // low byte first whatever the host's byte order
        p[0] = Uint8(couleur);
        p[1] = Uint8(couleur >> 8);
        p[2] = Uint8(couleur >> 16);
        break;
    case 4: {
        Uint32 mot = couleur;
        std::memcpy(p, &mot, sizeof mot);
        break;
    }
    default:
        break;
    }
}

// Steps along the longer axis; the truncating divisions make the two directions of a segment
// choose different pixels, which is accepted.
void ligne(int x1, int y1, int x2, int y2, unsigned int couleur) {
    int dx = x2 - x1;
    int dy = y2 - y1;
    int n = std::abs(dx) > std::abs(dy) ? std::abs(dx) : std::abs(dy);
    if (n == 0)
        n = 1;
    for (int i = 0; i <= n; i++)
        setPixel(x1 + (dx * i) / n, y1 + (dy * i) / n, couleur);
}
