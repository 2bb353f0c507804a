#include "../annonce.h"

#include <SDL.h>

#include <errno.h>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

// Preloaded in front of SDL when the built viewer runs under a memory checker and is driven
// from outside: every event poll, that is every frame, appends one line to the file that
// OBJET3D_TEMOIN names, with the frame's number and the key code the frame acts on (-1 when the
// event record holds no key-down). The script that presses the keys learns from it how far the
// viewer got and what it acted on; the viewer itself is the unchanged binary.

namespace {

// Opened at the first poll, so that the programs the preload also reaches on the way to the
// viewer (a shell, the valgrind launcher) never touch the file.
struct temoin {
    std::FILE *journal = nullptr;
    bool ouvert = false;
    long images = 0;

    std::FILE *ouvrir() {
        if (!ouvert) {
            ouvert = true;
            if (const char *chemin = std::getenv("OBJET3D_TEMOIN"))
                journal = std::fopen(chemin, "w");
            if (journal != nullptr)
                std::setvbuf(journal, nullptr, _IOLBF, 0); // the script reads it as it grows
        }
        return journal;
    }
    ~temoin() {
        if (journal != nullptr)
            std::fclose(journal);
    }
};

temoin le_temoin;

// Announced as it is loaded, by every program the preload reaches (the valgrind launcher too):
// the script looks for the viewer's own line.
struct annonce_au_chargement {
    annonce_au_chargement() { annoncer(program_invocation_short_name); }
} au_chargement;

} // namespace

extern "C" int SDL_PollEvent(SDL_Event *evenement) {
    using poll = int (*)(SDL_Event *);
    static poll vrai = reinterpret_cast<poll>(dlsym(RTLD_NEXT, "SDL_PollEvent"));
    int r = vrai(evenement);
    if (std::FILE *j = le_temoin.ouvrir(); j != nullptr && evenement != nullptr)
        std::fprintf(j, "%ld %d\n", ++le_temoin.images,
                     evenement->type == SDL_KEYDOWN ? int(evenement->key.keysym.sym) : -1);
    return r;
}
