#include "../annonce.h"

#include <SDL.h>

#include <errno.h>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <string>

// Preloaded in front of SDL when the built viewer runs under a memory checker and is driven
// from outside: every event poll, that is every frame, appends one line to the file that
// OBJET3D_TEMOIN names, with the frame's number and the key code the frame acts on (-1 when the
// event record holds no key-down). The script that presses the keys learns from it how far the
// viewer got and what it acted on; the viewer itself is the unchanged binary.
//
// With OBJET3D_PAS naming a folder that holds two named pipes, `ordres` and `accuses`, the viewer
// runs only the frames it is told to: once the frames it was allowed are done, the probe writes
// to `accuses` how many frames have run, then reads from `ordres` how many more to run, the
// viewer waiting meanwhile with its last frame on the screen. A script so captures the screen at
// a known frame, however fast or loaded the machine. An end of file, or a count that is not
// above 0, on `ordres` lets the viewer run freely from then on.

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

    // Called as each frame starts (at its poll): waits for leave when no frame is left.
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

extern "C" int SDL_PollEvent(SDL_Event *evenement) {
    using poll = int (*)(SDL_Event *);
    static poll vrai = reinterpret_cast<poll>(dlsym(RTLD_NEXT, "SDL_PollEvent"));
    le_pas.au_debut_d_une_image();
    int r = vrai(evenement);
    if (std::FILE *j = le_temoin.ouvrir(); j != nullptr && evenement != nullptr)
        std::fprintf(j, "%ld %d\n", ++le_temoin.images,
                     evenement->type == SDL_KEYDOWN ? int(evenement->key.keysym.sym) : -1);
    return r;
}
