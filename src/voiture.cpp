/*
 * Fills a car's point cloud from its text file. The constructor picks the file name and point
 * count, and reset() reads, whitens and centres the points, ending the program if a triple cannot
 * be read.
 */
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

int lire_points(FILE *f, vecteur *points, int n) {
    for (int i = 0; i < n; i++) {
        float x, y, z;
        // fscanf's count is tested first, so isfinite never looks at a coordinate that was not
        // stored. A failure on the very first triple returns 1, which leaves 0 free to mean
        // success.
        if (std::fscanf(f, "%f %f %f", &x, &y, &z) != 3 || !std::isfinite(x) || !std::isfinite(y) ||
            !std::isfinite(z))
            return i + 1;
        // The triple 80 -16 4 becomes (10, -2, 0.5).
        points[i].set(x / 8, y / 8, z / 8);
    }
    return 0;
}

void voiture::reset() {
    if (nb_points > 0) {
        char mode[] = "r";
        FILE *f = ouvrir_fichier(nom_fichier, mode);
        int illisible = lire_points(f, points, nb_points);
        fermer_fichier(f);
        // Showing a half-read model would draw garbage: end the program as for a missing file.
        if (illisible != 0) {
            std::fprintf(stderr, "Point %d illisible dans le fichier %s\n", illisible, nom_fichier);
            std::exit(1);
        }
    }
    Uint32 blanc = SDL_MapRGB(ecran->format, 255, 255, 255);
    for (vecteur &p : points)
        p.set_color(blanc);
    calcul_centre();
}
