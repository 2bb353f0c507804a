#include "annonce.h"

#include <SDL.h>

#include <errno.h>

// Preloaded in front of SDL, this makes every video mode unavailable, so that the viewer's
// handling of that failure can be seen on a machine where the mode always exists.
extern "C" SDL_Surface *SDL_SetVideoMode(int, int, int, Uint32) {
    SDL_SetError("aucun mode");
    return nullptr;
}

namespace {
struct annonce_au_chargement {
    annonce_au_chargement() { annoncer(program_invocation_short_name); }
} au_chargement;
} // namespace
