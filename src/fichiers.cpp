#include "fichiers.h"

#include <cstdlib>

FILE *ouvrir_fichier(char *chemin, char *mode) {
    FILE *f = std::fopen(chemin, mode);
    if (f == nullptr) {
        std::fprintf(stderr, "Impossible d'ouvrir le fichier %s\n", chemin);
        std::exit(1);
    }
    return f;
}

void fermer_fichier(FILE *f) {
    std::fflush(f);
    std::fclose(f);
}
