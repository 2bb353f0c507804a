#include "../annonce.h"

#include <SDL.h>

#include <errno.h>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <string>

// Preloaded in front of SDL when the built viewer runs under a memory checker and is driven
// from outside: it appends to the file that OBJET3D_TEMOIN names a line "image N" at every
// flip, that is every frame, and a line "touche CODE" or "relache CODE" for every key-down or
// key-up that SDL hands to the viewer. The viewer takes them one a frame from its own queue, so
// that while the keys come one at a time a frame acts on the key-down noted since the frame
// before. The script that presses the keys learns from it how far the viewer got and what
// reached it; the viewer itself is the unchanged binary.
//
// With OBJET3D_PAS naming a folder that holds two named pipes, `ordres` and `accuses`, the viewer
// runs only the frames it is told to: once the frames it was allowed are done, the probe writes
// to `accuses` how many frames have run, then reads from `ordres` how many more to run, the
// viewer waiting meanwhile, at the first poll of its next frame, with its last frame on the
// screen. A script so captures the screen at a known frame, however fast or loaded the machine.
// An end of file, or a count that is not above 0, on `ordres` lets the viewer run freely from
// then on.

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

struct pas_a_pas {
    std::FILE *ordres = nullptr;
    std::FILE *accuses = nullptr;
    bool ouvert = false;
    bool libre = false;
    long permises = 0;
    long faites = 0;
    bool dans_une_image = false; // set at a frame's first poll, cleared at its flip

    // Called as each frame starts (at its first poll): waits for leave when no frame is left.
    void au_debut_d_une_image() {
        if (!ouvert)
            ouvrir();
        if (!libre && permises == 0) {
            std::fprintf(accuses, "%ld\n", faites);
            std::fflush(accuses);
            long n = 0;
            if (std::fscanf(ordres, "%ld", &n) == 1 && n > 0)
                permises = n;
            else
                libre = true;
        }
        if (permises > 0)
            --permises;
        ++faites;
    }

    // The reading end first, as the script opens the writing end of `ordres` first.
    void ouvrir() {
        ouvert = true;
        const char *dossier = std::getenv("OBJET3D_PAS");
        libre = dossier == nullptr;
        if (libre)
            return;
        std::string d = dossier;
        ordres = std::fopen((d + "/ordres").c_str(), "r");
        if (ordres != nullptr)
            accuses = std::fopen((d + "/accuses").c_str(), "w");
        libre = ordres == nullptr || accuses == nullptr;
    }
    ~pas_a_pas() {
        if (ordres != nullptr)
            std::fclose(ordres);
        if (accuses != nullptr)
            std::fclose(accuses);
    }
};

pas_a_pas le_pas;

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
    le_pas.dans_une_image = false;
    return vrai(ecran);
}

namespace {

SDL_EventFilter filtre_de_la_vue = nullptr;

void noter(const SDL_Event *e) {
    std::FILE *j = le_temoin.ouvrir();
    if (j != nullptr && (e->type == SDL_KEYDOWN || e->type == SDL_KEYUP))
        std::fprintf(j, "%s %d\n", e->type == SDL_KEYDOWN ? "touche" : "relache",
                     int(e->key.keysym.sym));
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
    if (!le_pas.dans_une_image) {
        le_pas.dans_une_image = true;
        le_pas.au_debut_d_une_image();
    }
    int r = vrai(evenement);
    if (r == 1 && evenement != nullptr)
        noter(evenement);
    return r;
}
