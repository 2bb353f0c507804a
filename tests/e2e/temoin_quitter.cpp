#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

// Preloaded in front of SDL: every call of SDL_Quit appends a line to the file that
// OBJET3D_QUITTER names before SDL shuts down, so that a scenario can tell whether the viewer
// gave the display back on its way out.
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
