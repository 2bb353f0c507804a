#ifndef VEILLE_H
#define VEILLE_H

#include <SDL.h>

// A watchdog thread, given a semaphore that the watched call posts once it has returned.
// SDL's own thread and semaphore keep this portable, to the classic SDL 1.2 and to MinGW's
// win32 threads as well. Where SDL can make neither, nothing watches.
struct veille {
    SDL_sem *fin;
    SDL_Thread *fil;
};

veille commencer(int(SDLCALL *surveiller)(void *));

// Wakes the watchdog and joins it, so that nothing of it outlives the watched call.
void finir(veille &v);

// Whether the semaphore is posted within about `ms`.
bool a_temps(void *fin, Uint32 ms);

// Marks a call into SDL that talks to the display, for the lifetime of the object.
struct par_la_sdl {
    par_la_sdl();
    ~par_la_sdl();
    par_la_sdl(const par_la_sdl &) = delete;
    par_la_sdl &operator=(const par_la_sdl &) = delete;
};

// Whether the viewer is inside such a call now.
bool dans_la_sdl();

// Set by the platform's glue where it can tell that the display a driver talks to has gone
// (its compositor's socket refuses connections), else null. It may look again for up to
// `attente` ms before it says the display is still there. Called from a signal handler too:
// it only uses calls that are safe there.
extern bool (*affichage_disparu)(const char *pilote, int attente);

// From SDL_Init's return to the end of the process: a watchdog that sees whether a display
// call has been stuck for longer than any frame takes. While one is, SIGINT and SIGTERM end
// the process at once with status 1; otherwise they go to SDL's own handlers, which turn them
// into a quit event, and if the viewer then gets stuck in a display call before it is out,
// the watchdog ends it with status 1. Call it once SDL has put its handlers in place; where SDL
// meant to and did not (`sans_gestionnaires_de_sdl`), the watchdog queues its quit event.
void garder_les_signaux(bool sans_gestionnaires_de_sdl);

// Stops that watchdog and joins it.
void arreter_la_garde();

// While the screen is being opened on `pilote`: if its display goes away (the glue tells), or
// SDL crashes from inside while it has, the process ends with status 1 and `message` on
// standard error, instead of a crash or SDL waiting on a dead display for ever.
void debut_de_l_ouverture(const char *pilote, const char *message);
void fin_de_l_ouverture();

// Writes the opening's message and ends the process with status 1, if its display has gone.
void finir_si_disparu();

#endif
