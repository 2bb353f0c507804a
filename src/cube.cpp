#include "cube.h"

cube::cube() {
    reset();
}

// Blocks 0-3 run along x, 4-7 along y, 8-11 along z; within each group the two fixed
// coordinates take (-50, -50), (-50, 50), (50, -50), (50, 50). The +50 end is not sampled.
void cube::reset() {
    const float bord[4][2] = {{-50, -50}, {-50, 50}, {50, -50}, {50, 50}};
    for (int b = 0; b < 4; b++) {
        float u = bord[b][0], v = bord[b][1];
        for (int i = 0; i < 100; i++) {
            float t = float(i - 50);
            points[100 * b + i].set(t, u, v);
            points[400 + 100 * b + i].set(u, t, v);
            points[800 + 100 * b + i].set(u, v, t);
        }
    }
    Uint32 jaune = SDL_MapRGB(ecran->format, 255, 255, 0);
    for (vecteur &p : points)
        p.set_color(jaune);
    calcul_centre();
}
