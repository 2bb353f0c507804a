#include "pyramide.h"

pyramide::pyramide() {
    reset();
}

// Four base edges, then four lateral edges that climb from a base corner toward the apex, each
// of their 75 positions taken by two consecutive points. No point lies on the apex.
void pyramide::reset() {
    for (int i = 0; i < 150; i++) {
        float t = float(i - 75);
        int h = i / 2;
        float b = float(h - 75);
        float c = float(75 - h);
        points[i].set(-75, 75, t);
        points[150 + i].set(75, 75, t);
        points[300 + i].set(t, 75, -75);
        points[450 + i].set(t, 75, 75);
        points[600 + i].set(b, c, c);
        points[750 + i].set(c, c, c);
        points[900 + i].set(b, c, b);
        points[1050 + i].set(c, c, b);
    }
    Uint32 mauve = SDL_MapRGB(ecran->format, 200, 50, 150);
    for (vecteur &p : points)
        p.set_color(mauve);
    calcul_centre();
}
