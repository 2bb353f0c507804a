// The SDL 1.2 functions that the viewer calls and Emscripten's SDL does not have, as they make
// sense in a browser page: one thread, no process environment of the user's.
#include "sdl_web.h"

#include <SDL.h>
#include <SDL_mutex.h>
#include <SDL_thread.h>

#include <cstdlib>

// Emscripten's C library keeps an environment of its own, which is what the viewer reads and
// writes here. Later Emscriptens' headers name the C library's own functions for SDL_getenv
// and SDL_setenv: nothing is to be supplied then.
#ifndef SDL_getenv
char *SDL_getenv(const char *nom) {
    return std::getenv(nom);
}
#endif

int SDL_putenv(const char *variable) {
    return putenv(const_cast<char *>(variable));
}

#ifndef SDL_setenv
int SDL_setenv(const char *nom, const char *valeur, int remplacer) {
    return setenv(nom, valeur, remplacer);
}
#endif

// The page has one thread: no thread can be started, and a semaphore that is not free cannot
// become free while its one thread waits. Waits therefore never block: they fail at once, or
// time out at once, which is what a wait would come to here.
struct SDL_semaphore {
    Uint32 valeur;
};

SDL_sem *SDL_CreateSemaphore(Uint32 valeur) {
    return new SDL_semaphore{valeur};
}

void SDL_DestroySemaphore(SDL_sem *s) {
    delete s;
}

int SDL_SemTryWait(SDL_sem *s) {
    if (s == nullptr) {
        SDL_SetError("no semaphore");
        return -1;
    }
    if (s->valeur == 0)
        return SDL_MUTEX_TIMEDOUT;
    s->valeur--;
    return 0;
}

int SDL_SemWaitTimeout(SDL_sem *s, Uint32) {
    return SDL_SemTryWait(s);
}

int SDL_SemWait(SDL_sem *s) {
    int r = SDL_SemTryWait(s);
    if (r == SDL_MUTEX_TIMEDOUT) {
        SDL_SetError("a wait on a taken semaphore would never end: the page has one thread");
        return -1;
    }
    return r;
}

int SDL_SemPost(SDL_sem *s) {
    if (s == nullptr) {
        SDL_SetError("no semaphore");
        return -1;
    }
    s->valeur++;
    return 0;
}

Uint32 SDL_SemValue(SDL_sem *s) {
    return s != nullptr ? s->valeur : 0;
}

// Emscripten's own SDL_CreateThread throws; here it reports that no thread was made.
SDL_Thread *SDL_CreateThread(SDL_ThreadFunction, void *) {
    SDL_SetError("no threads in a web page");
    return nullptr;
}

void SDL_WaitThread(SDL_Thread *, int *statut) {
    if (statut != nullptr)
        *statut = -1;
}

// Emscripten's SDL has no SDL_WaitEvent: the page polls, a pause at a time, each pause a return
// to the browser, which is when events come in.
int SDL_WaitEvent(SDL_Event *e) {
    while (SDL_PollEvent(e) == 0)
        SDL_Delay(10);
    return 1;
}

// SDL 1.2 calls an event filter as it gathers each event, before its queue of 128 could drop
// it. Emscripten's SDL keeps every event the page gets, however many, until it is polled, so
// the viewer takes them all from there and no filter is needed.
void SDL_SetEventFilter(int(SDLCALL *)(const SDL_Event *)) {}
