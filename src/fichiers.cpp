#include "fichiers.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

// Only a regular file is a car file: a FIFO or a device would block the open or the reads for
// as long as nothing writes into it, on a black full screen that Escape cannot leave.
FILE *ouvrir_fichier(char *chemin, char *mode) {
    std::error_code e;
    FILE *f = std::filesystem::is_regular_file(chemin, e) ? std::fopen(chemin, mode) : nullptr;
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
