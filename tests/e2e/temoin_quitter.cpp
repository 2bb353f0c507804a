#include "../annonce.h"

#include <SDL.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

// Preloaded in front of SDL: every call of SDL_Quit appends a line to the file that
// OBJET3D_QUITTER names before SDL shuts down, so that a scenario can tell whether the viewer
// gave the display back on its way out. It announces itself as it is loaded, so that a scenario
// can tell a stand-in the loader refused from a viewer that never called SDL_Quit.

namespace {

struct annonce_au_chargement {
    annonce_au_chargement() { annoncer(program_invocation_short_name); }
} au_chargement;

} // namespace

extern "C" void SDL_Quit(void) {
    using quitter = void (*)(void);
    static quitter vrai = reinterpret_cast<quitter>(dlsym(RTLD_NEXT, "SDL_Quit"));
    if (const char *chemin = std::getenv("OBJET3D_QUITTER")) {
        if (std::FILE *f = std::fopen(chemin, "a")) {
            std::fputs("SDL_Quit\n", f);
            std::fclose(f);
        }
    }
    vrai();
}
