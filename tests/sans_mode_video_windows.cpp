#include "annonce.h"

#include <SDL.h>
#include <windows.h>

// Windows has no LD_PRELOAD: this library takes SDL.dll's place beside the viewer, the real one
// renamed SDLvrai.dll beside it. Its export table hands every other function to SDLvrai.dll;
// this one makes every video mode unavailable, so that the viewer's handling of that failure
// can be seen where the mode always exists.
extern "C" SDL_Surface *SDL_SetVideoMode(int, int, int, Uint32) {
    using signature = void (*)(const char *, ...);
    FARPROC f = GetProcAddress(GetModuleHandleA("SDLvrai.dll"), "SDL_SetError");
    if (f != nullptr) // through a plain function pointer type, which GCC lets be cast anywhere
        reinterpret_cast<signature>(reinterpret_cast<void (*)()>(f))("aucun mode");
    return nullptr;
}

namespace {
struct annonce_au_chargement {
    annonce_au_chargement() {
        char chemin[MAX_PATH] = "";
        GetModuleFileNameA(nullptr, chemin, MAX_PATH);
        const char *nom = chemin;
        for (const char *c = chemin; *c != '\0'; c++)
            if (*c == '\\' || *c == '/')
                nom = c + 1;
        annoncer(nom);
    }
} au_chargement;
} // namespace
