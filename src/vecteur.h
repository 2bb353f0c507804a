#ifndef VECTEUR_H
#define VECTEUR_H

#include <SDL.h>

// The screen: set once at start-up by the entry, read by everything that draws or maps a colour.
extern SDL_Surface *ecran;
extern int RESOL_X;
extern int RESOL_Y;

// One point: single-precision position and a pixel value already mapped for the screen.
// A plain value of four 32-bit words; setting a position never changes the colour.
class vecteur {
  public:
    vecteur(); // white origin; needs the screen to be open
    vecteur(float x, float y, float z, unsigned int color);

    float get_x() const { return x; }
    float get_y() const { return y; }
    float get_z() const { return z; }
    unsigned int get_color() const { return color; }

    void set_x(float v) { x = v; }
    void set_y(float v) { y = v; }
    void set_z(float v) { z = v; }
    void set_color(unsigned int c) { color = c; }
    void set(float nx, float ny, float nz);
    void set(vecteur *source); // copies the position, keeps this point's colour

    // Each returns one new white point on the heap that the caller deletes at once.
    vecteur *operator+(const vecteur &o) const;
    vecteur *operator-(const vecteur &o) const;

    void inverse();
    void dessine() const;

  private:
    float x;
    float y;
    float z;
    unsigned int color;
};

// Pixels are written straight into the locked screen surface, without bounds checks.
void setPixel(int x, int y, unsigned int couleur);
void ligne(int x1, int y1, int x2, int y2, unsigned int couleur);

#endif
