#include "main.h"

// SDL.h comes before main so that, where SDL brings start-up code of its own, it renames main
// to the SDL_main that this code calls.
#include <SDL.h>
#include <SDL_thread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

SDL_Surface *ecran = nullptr;
int RESOL_X;
int RESOL_Y;

namespace {

bool choisi(const char *variable) {
    const char *valeur = SDL_getenv(variable);
    return valeur != nullptr && valeur[0] != '\0';
}

// With no driver asked for and no display reachable, the compatibility layer falls back to a
// driver that shows nothing; the viewer would run unseen. A driver asked for by name runs.
bool sans_affichage() {
    if (choisi("SDL_VIDEODRIVER"))
        return false;
    char nom[32] = "";
    if (SDL_VideoDriverName(nom, sizeof nom) == nullptr)
        return false;
    return std::strcmp(nom, "offscreen") == 0 || std::strcmp(nom, "dummy") == 0;
}

const char *valeur(const char *variable) {
    const char *v = SDL_getenv(variable);
    return v != nullptr ? v : "";
}

// The reason, in SDL's error text, that names what was looked for.
void nommer_l_absence() {
    if (choisi("DISPLAY") || choisi("WAYLAND_DISPLAY"))
        SDL_SetError("no display to show on: none answers at DISPLAY=%s WAYLAND_DISPLAY=%s",
                     valeur("DISPLAY"), valeur("WAYLAND_DISPLAY"));
    else
        SDL_SetError("no display to show on: DISPLAY and WAYLAND_DISPLAY are unset");
}

int SDLCALL garde(void *fin) {
    if (SDL_SemWaitTimeout(static_cast<SDL_sem *>(fin), 1000) == SDL_MUTEX_TIMEDOUT)
        std::_Exit(1);
    return 0;
}

// Run at exit while SDL is up (a car file missing, at start-up or at a reset): shuts SDL down
// so that the display is given back. When the display itself has gone, Xlib calls exit(1)
// and SDL's teardown then waits forever on the dead connection: a watchdog thread ends the
// process with that status if the teardown has not returned within a second; otherwise it is
// woken and joined, so that nothing of it outlives the handler. SDL's own thread and semaphore
// keep this portable, to the classic SDL 1.2 and to MinGW's win32 threads as well.
void rendre_affichage() {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return;
    SDL_sem *fin = SDL_CreateSemaphore(0);
    SDL_Thread *veille = fin != nullptr ? SDL_CreateThread(garde, fin) : nullptr;
    SDL_Quit();
    if (veille != nullptr) {
        SDL_SemPost(fin);
        SDL_WaitThread(veille, nullptr);
    }
    if (fin != nullptr)
        SDL_DestroySemaphore(fin);
}

} // namespace

// The one place that chooses how the SDL 1.2 compatibility layer shows the frames. By default
// SDL2 presents through its OpenGL renderer; without a GPU that is Mesa's software rasterizer,
// a thread per core and about ten times the CPU of SDL2's software renderer drawing straight
// into the window (X's shared memory). With a GPU the software path still costs no more than a
// scaled copy a frame, so it is the path with the best worst case. Framebuffer acceleration
// goes off with it, since it would put an OpenGL texture under the software renderer again.
// The renderer and the acceleration are one choice: the user's setting of either wins, as does
// their scaling method; nearest-neighbour keeps every point a solid block on a larger screen.
// The classic SDL 1.2 reads none of these. putenv keeps the strings themselves, hence static.
void choisir_presentation() {
    static char rendu[] = "SDL_RENDER_DRIVER=software";
    static char tampon[] = "SDL_FRAMEBUFFER_ACCELERATION=0";
    static char echelle[] = "SDL12COMPAT_SCALE_METHOD=nearest";
    if (!choisi("SDL_RENDER_DRIVER") && !choisi("SDL_FRAMEBUFFER_ACCELERATION")) {
        SDL_putenv(rendu);
        SDL_putenv(tampon);
    }
    if (!choisi("SDL12COMPAT_SCALE_METHOD") && !choisi("SDL_RENDER_SCALE_QUALITY"))
        SDL_putenv(echelle);
}

void demarrer(boucle &b) {
    RESOL_X = 1024;
    RESOL_Y = 768;
    choisir_presentation();
    if (SDL_Init(SDL_INIT_VIDEO) == -1) {
        std::fprintf(stderr, "Erreur d'initialisation de la SDL : %s\n", SDL_GetError());
        std::exit(1);
    }
    std::atexit(rendre_affichage);
    if (sans_affichage()) {
        nommer_l_absence();
        std::fprintf(stderr, "Erreur d'initialisation de la SDL : %s\n", SDL_GetError());
        std::exit(1);
    }
    ecran = SDL_SetVideoMode(RESOL_X, RESOL_Y, 32, SDL_HWSURFACE | SDL_DOUBLEBUF | SDL_FULLSCREEN);
    if (ecran == nullptr) {
        std::fprintf(stderr, "Impossible de charger le mode vid\xe9o : %s\nq", SDL_GetError());
        std::exit(1);
    }
    SDL_WM_SetCaption("Kelvarne - Objet 3D", nullptr);
    b.noir = SDL_MapRGB(ecran->format, 0, 0, 0);
    b.blanc = SDL_MapRGB(ecran->format, 255, 255, 255);
    b.evenement = SDL_Event();
    b.continuer = 1;
    b.effacer = 1;
    b.pause = SDL_Delay;
}

// The result of SDL_PollEvent is deliberately not tested: with no event pending the record keeps
// the last one, so a held key acts in every frame until its key-up or any other event arrives.
void image(boucle &b, scene &s) {
    SDL_PollEvent(&b.evenement);
    switch (b.evenement.type) {
    case SDL_KEYDOWN:
        if (b.evenement.key.keysym.sym == SDLK_ESCAPE)
            b.continuer = 0;
        else
            s.touche(b.evenement.key.keysym.sym, b.effacer);
        break;
    case SDL_QUIT:
        b.continuer = 0;
        break;
    default:
        break;
    }
    if (b.effacer > 0)
        SDL_FillRect(ecran, nullptr, b.noir);
    SDL_LockSurface(ecran);
    s.dessine();
    SDL_UnlockSurface(ecran);
    s.mise_a_jour();
    SDL_Flip(ecran);
    b.pause(40);
}

int tourner(boucle &b, scene &s) {
    while (b.continuer != 0)
        image(b, s);
    SDL_Quit();
    return 0;
}

int main(int argc, char *argv[]) {
    (void)argc;
    (void)argv;
    boucle b;
    demarrer(b);
    scene s(b.blanc);
    return tourner(b, s);
}
