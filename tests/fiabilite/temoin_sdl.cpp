#include "../annonce.h"

#include <SDL.h>

#include <errno.h>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

// Preloaded in front of SDL when the built viewer runs under a memory checker and is driven
// from outside: it appends to the file that OBJET3D_TEMOIN names a line "image N" at every
// flip, that is every frame, and a line "touche CODE" for every key-down that SDL hands to the
// viewer. The script that presses the keys learns from it how far the viewer got and what
// reached it; the viewer itself is the unchanged binary.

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

extern "C" int SDL_Flip(SDL_Surface *ecran) {
    using flip = int (*)(SDL_Surface *);
    static flip vrai = reinterpret_cast<flip>(dlsym(RTLD_NEXT, "SDL_Flip"));
    if (std::FILE *j = le_temoin.ouvrir())
        std::fprintf(j, "image %ld\n", ++le_temoin.images);
    return vrai(ecran);
}

namespace {

SDL_EventFilter filtre_de_la_vue = nullptr;

void noter(const SDL_Event *e) {
    if (std::FILE *j = le_temoin.ouvrir(); j != nullptr && e->type == SDL_KEYDOWN)
        std::fprintf(j, "touche %d\n", int(e->key.keysym.sym));
}

int SDLCALL filtre_note(const SDL_Event *e) {
    noter(e);
    return filtre_de_la_vue(e);
}

} // namespace

// The viewer takes its events through its own filter, called as SDL gathers each one: this
// one notes the event and hands it on.
extern "C" void SDL_SetEventFilter(SDL_EventFilter filtre) {
    using poser = void (*)(SDL_EventFilter);
    static poser vrai = reinterpret_cast<poser>(dlsym(RTLD_NEXT, "SDL_SetEventFilter"));
    filtre_de_la_vue = filtre;
    vrai(filtre != nullptr ? filtre_note : nullptr);
}

// What SDL queues past the filter, or without one.
extern "C" int SDL_PollEvent(SDL_Event *evenement) {
    using poll = int (*)(SDL_Event *);
    static poll vrai = reinterpret_cast<poll>(dlsym(RTLD_NEXT, "SDL_PollEvent"));
    int r = vrai(evenement);
    if (r == 1 && evenement != nullptr)
        noter(evenement);
    return r;
}
