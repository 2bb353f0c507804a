#include "voiture.h"

#include "fichiers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

voiture::voiture(int modele) : nb_points(0), nom_fichier() {
    if (modele == 1) {
        nb_points = 1065;
        std::strcpy(nom_fichier, "voiture1.txt");
    } else if (modele == 2) {
        nb_points = 883;
        std::strcpy(nom_fichier, "voiture2.txt");
    }
    reset();
}

// A triple that is missing, not a number, or not finite ends the program like a missing file:
// showing it would draw garbage. Triples are counted from 1 in the message.
static void lire_points(FILE *f, const char *nom, vecteur *points, int n) {
    for (int i = 0; i < n; i++) {
        float x, y, z;
        if (std::fscanf(f, "%f %f %f", &x, &y, &z) != 3 || !std::isfinite(x) ||
            !std::isfinite(y) || !std::isfinite(z)) {
            std::fprintf(stderr, "Point %d illisible dans le fichier %s\n", i + 1, nom);
            std::exit(1);
        }
        points[i].set(x / 8, y / 8, z / 8);
    }
}

void voiture::reset() {
    if (nb_points > 0) {
        char mode[] = "r";
        FILE *f = ouvrir_fichier(nom_fichier, mode);
        lire_points(f, nom_fichier, points, nb_points);
        fermer_fichier(f);
    }
    Uint32 blanc = SDL_MapRGB(ecran->format, 255, 255, 255);
    for (vecteur &p : points)
        p.set_color(blanc);
    calcul_centre();
}
