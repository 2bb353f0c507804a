#ifndef MAIN_H
#define MAIN_H

#include "file_evenements.h"
#include "scene.h"

#include <SDL.h>

// The state of the frame loop. It lives on the entry's stack beside the scene.
struct boucle {
    Uint32 noir;              // the clearing colour
    Uint32 blanc;             // the colour of the scene's move vectors
    SDL_Event evenement;      // the one record, reused: it keeps the last event taken
    int continuer;            // 0 ends the loop after the current frame
    int effacer;              // +1 clears every frame; -1 leaves trails
    void (*pause)(Uint32 ms); // the pause that ends a frame, replaceable in tests
};

// Asks the SDL 1.2 compatibility layer for its software presentation path and nearest-neighbour
// scaling, each only where the environment holds no choice of the user's.
void choisir_presentation();

// Whether the driver that SDL landed on shows nothing on a screen while none was asked for
// (`demande` is SDL_VIDEODRIVER, nullptr when unset): the viewer would then run unseen.
bool pilote_sans_affichage(const char *demande, const char *pilote);

// Sets the screen size, starts SDL, opens the screen and maps the colours; ends the process
// with status 1 if SDL or the video mode cannot be had, or no display answers within seconds.
void demarrer(boucle &b);

// The events that SDL has handed over and that no frame has taken yet.
file_evenements &evenements_en_attente();

// One frame: every event pending in SDL into the queue and the next one from there into the
// record (kept when none waits), then clear, draw, update, flip, pause.
void image(boucle &b, scene &s);

// Frames until Escape or a quit event, then SDL is shut down; returns the exit status, 0.
int tourner(boucle &b, scene &s);

#endif
