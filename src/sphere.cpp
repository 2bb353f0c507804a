#include "sphere.h"

#include <cmath>

sphere::sphere() {
    reset();
}

// The angle is accumulated in single precision: that rounding is what makes exactly 200 passes
// reach 2 pi (in double it would still be below after 200). The pass count is capped too, so no
// pass can ever write into the next ring.
void sphere::reset() {
    const float rayon[6] = {24.7f, 47.9f, 68.1f, 68.1f, 47.9f, 24.7f};
    const float profondeur[6] = {-68.1f, -47.9f, -24.7f, 24.7f, 47.9f, 68.1f};
    const Uint32 couleur[6] = {
        SDL_MapRGB(ecran->format, 255, 0, 0),   SDL_MapRGB(ecran->format, 0, 255, 0),
        SDL_MapRGB(ecran->format, 0, 0, 255),   SDL_MapRGB(ecran->format, 255, 100, 0),
        SDL_MapRGB(ecran->format, 0, 255, 100), SDL_MapRGB(ecran->format, 0, 100, 255),
    };
    const double deux_pi = 6.283185307179586;
    const double pas = 0.031415926535897934;

    float a = 0;
    for (int j = 0; double(a) < deux_pi && j < 200; j++) {
        double c = std::cos(double(a)), s = std::sin(double(a));
        for (int k = 0; k < 6; k++) {
            vecteur &p = points[200 * k + j];
            p.set(float(double(rayon[k]) * c), float(double(rayon[k]) * s), profondeur[k]);
            p.set_color(couleur[k]);
        }
        a = float(double(a) + pas);
    }
    calcul_centre();
}
