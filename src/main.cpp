#include "main.h"

// SDL.h comes before main so that, where SDL brings start-up code of its own, it renames main
// to the SDL_main that this code calls.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>

SDL_Surface *ecran = nullptr;
int RESOL_X;
int RESOL_Y;

void demarrer(boucle &b) {
    RESOL_X = 1024;
    RESOL_Y = 768;
    if (SDL_Init(SDL_INIT_VIDEO) == -1) {
        std::fprintf(stderr, "Erreur d'initialisation de la SDL : %s\n", SDL_GetError());
        std::exit(1);
    }
    // SDL installs no exit handler of its own here; this one gives the display back on every
    // later exit(1) too, such as a missing point file.
    std::atexit(SDL_Quit);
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
