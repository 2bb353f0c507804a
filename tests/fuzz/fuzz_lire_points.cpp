#include "lecture.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

// The reader needs none of the screen: its points are built with their colour given, never
// through the default constructor that reads ecran.
SDL_Surface *ecran = nullptr;
int RESOL_X = 1024;
int RESOL_Y = 768;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *octets, std::size_t taille) {
    std::string faute = defaut_de_lecture(octets, taille);
    if (!faute.empty()) {
        std::fprintf(stderr, "point file reader: %s\n", faute.c_str());
        std::abort();
    }
    return 0;
}
