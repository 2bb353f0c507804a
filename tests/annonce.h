#ifndef ANNONCE_H
#define ANNONCE_H

#include <cstdio>
#include <cstdlib>

// A preloaded stand-in calls this from a static object: as the loader loads it, it writes the
// program's name on a line of the file that OBJET3D_ANNONCE names, so that whoever preloaded it
// can tell at once that the loader took it (the loader only warns when it cannot, and the
// program then runs on as if nothing were preloaded).
inline void annoncer(const char *programme) {
    if (const char *chemin = std::getenv("OBJET3D_ANNONCE")) {
        if (std::FILE *f = std::fopen(chemin, "a")) {
            std::fprintf(f, "%s\n", programme);
            std::fclose(f);
        }
    }
}

#endif
