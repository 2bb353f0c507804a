#include "main.h"

// SDL.h comes before main so that, where SDL brings start-up code of its own, it renames main
// to the SDL_main that this code calls.
#include <SDL.h>
#include <SDL_thread.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

SDL_Surface *ecran = nullptr;
int RESOL_X;
int RESOL_Y;

namespace {

// One queue for the process, as SDL has one.
file_evenements en_attente;

// SDL calls this for each event as it gathers it, before the event goes into SDL's own queue of
// 128, which a burst would overflow: the event is taken here instead (0: SDL keeps no copy). A
// quit request goes on into SDL's queue, where nothing else waits: the classic SDL 1.2 calls
// the filter for it from its signal handler, where the queue must not be touched.
int SDLCALL recueillir(const SDL_Event *e) {
    if (e->type == SDL_QUIT)
        return 1;
    en_attente.recueillir(*e);
    return 0;
}

bool choisi(const char *variable) {
    const char *valeur = SDL_getenv(variable);
    return valeur != nullptr && valeur[0] != '\0';
}

const char *valeur(const char *variable) {
    const char *v = SDL_getenv(variable);
    return v != nullptr ? v : "";
}

// The reason, as it goes after the SDL start-up message, that names what was looked for.
void decrire_l_absence(char *texte, std::size_t taille) {
    if (choisi("DISPLAY") || choisi("WAYLAND_DISPLAY"))
        std::snprintf(texte, taille,
                      "no display to show on: none answers at DISPLAY=%s WAYLAND_DISPLAY=%s",
                      valeur("DISPLAY"), valeur("WAYLAND_DISPLAY"));
    else
        std::snprintf(texte, taille,
                      "no display to show on: DISPLAY and WAYLAND_DISPLAY are unset");
}

[[noreturn]] void finir_sans_affichage() {
    char raison[512];
    decrire_l_absence(raison, sizeof raison);
    std::fprintf(stderr, "Erreur d'initialisation de la SDL : %s\n", raison);
    std::fflush(nullptr);
    std::_Exit(1);
}

// Set while the viewer is inside one of SDL's calls that talk to the display. When the display
// goes away, Xlib ends the process with exit(1) from inside such a call; the viewer's own fatal
// exits (a car file) never come from there. The exit handler tells the two apart by it.
bool dans_la_sdl = false;

struct par_la_sdl {
    par_la_sdl() { dans_la_sdl = true; }
    ~par_la_sdl() { dans_la_sdl = false; }
};

// A watchdog thread, given a semaphore that the watched call posts once it has returned.
// SDL's own thread and semaphore keep this portable, to the classic SDL 1.2 and to MinGW's
// win32 threads as well. Where SDL can make neither, nothing watches.
struct veille {
    SDL_sem *fin;
    SDL_Thread *fil;
};

veille commencer(int(SDLCALL *surveiller)(void *)) {
    SDL_sem *fin = SDL_CreateSemaphore(0);
    return {fin, fin != nullptr ? SDL_CreateThread(surveiller, fin) : nullptr};
}

// Wakes the watchdog and joins it, so that nothing of it outlives the watched call.
void finir(veille &v) {
    if (v.fil != nullptr) {
        SDL_SemPost(v.fin);
        SDL_WaitThread(v.fil, nullptr);
    }
    if (v.fin != nullptr)
        SDL_DestroySemaphore(v.fin);
}

// Whether the semaphore is posted within about `ms`. Polled rather than SDL_SemWaitTimeout:
// the classic SDL 1.2 times that wait on its own clock, which SDL_Init starts afresh.
bool a_temps(void *fin, Uint32 ms) {
    SDL_sem *s = static_cast<SDL_sem *>(fin);
    for (Uint32 attendu = 0; attendu < ms; attendu += 10) {
        if (SDL_SemTryWait(s) == 0)
            return true;
        SDL_Delay(10);
    }
    return SDL_SemTryWait(s) == 0;
}

void interrompre(int) {
    std::_Exit(1);
}

// Opening a display that accepts the connection and never answers (a stopped X server, a stale
// forwarding) blocks inside SDL_Init for ever, where SDL's signal handlers only queue a quit
// that nobody will read. After a second, Ctrl+C and SIGTERM end the process; after five the
// display counts as absent. SDL's handlers come back once the display has answered.
int SDLCALL veiller_l_ouverture(void *fin) {
    if (a_temps(fin, 1000))
        return 0;
    void (*sigint)(int) = std::signal(SIGINT, interrompre);
    void (*sigterm)(int) = std::signal(SIGTERM, interrompre);
    if (!a_temps(fin, 4000))
        finir_sans_affichage();
    std::signal(SIGINT, sigint);
    std::signal(SIGTERM, sigterm);
    return 0;
}

int SDLCALL veiller_la_fin(void *fin) {
    if (!a_temps(fin, 1000))
        std::_Exit(1);
    return 0;
}

// Run at exit while SDL is up. On the viewer's own fatal paths (a car file missing, at start-up
// or at a reset) it shuts SDL down so that the display is given back, under a watchdog that
// ends the process with status 1 if the teardown has not returned within a second. When the
// exit comes from inside SDL the display is gone: its teardown would run on a dead connection,
// where libX11 asserts or waits for ever, so the process ends at once with Xlib's status.
void rendre_affichage() {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return;
    if (dans_la_sdl) {
        std::fflush(nullptr);
        std::_Exit(1);
    }
    veille garde = commencer(veiller_la_fin);
    SDL_Quit();
    finir(garde);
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

// With no driver asked for and no display reachable, the compatibility layer falls back to a
// driver that shows nothing, and the classic SDL 1.2 to one that draws in a terminal, if there
// is one, as text: either way the viewer would run unseen. A driver asked for by name runs.
bool pilote_sans_affichage(const char *demande, const char *pilote) {
    if (demande != nullptr && demande[0] != '\0')
        return false;
    if (pilote == nullptr)
        return false;
    static const char *const muets[] = {"offscreen", "dummy", "aalib", "caca"};
    for (const char *muet : muets)
        if (std::strcmp(pilote, muet) == 0)
            return true;
    return false;
}

void demarrer(boucle &b) {
    RESOL_X = 1024;
    RESOL_Y = 768;
    choisir_presentation();
    veille ouverture = commencer(veiller_l_ouverture);
    int init = SDL_Init(SDL_INIT_VIDEO);
    finir(ouverture);
    if (init == -1) {
        std::fprintf(stderr, "Erreur d'initialisation de la SDL : %s\n", SDL_GetError());
        std::exit(1);
    }
    std::atexit(rendre_affichage);
    char pilote[32] = "";
    if (pilote_sans_affichage(SDL_getenv("SDL_VIDEODRIVER"),
                              SDL_VideoDriverName(pilote, sizeof pilote)))
        finir_sans_affichage();
    {
        par_la_sdl d;
        ecran =
            SDL_SetVideoMode(RESOL_X, RESOL_Y, 32, SDL_HWSURFACE | SDL_DOUBLEBUF | SDL_FULLSCREEN);
    }
    if (ecran == nullptr) {
        std::fprintf(stderr, "Impossible de charger le mode vid\xe9o : %s\nq", SDL_GetError());
        std::exit(1);
    }
    {
        par_la_sdl d;
        SDL_WM_SetCaption("Kelvarne - Objet 3D", nullptr);
    }
    // The mouse has no action: its motion, its buttons and its wheel are not even gathered.
    SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);
    SDL_EventState(SDL_MOUSEBUTTONDOWN, SDL_IGNORE);
    SDL_EventState(SDL_MOUSEBUTTONUP, SDL_IGNORE);
    SDL_SetEventFilter(recueillir);
    b.noir = SDL_MapRGB(ecran->format, 0, 0, 0);
    b.blanc = SDL_MapRGB(ecran->format, 255, 255, 255);
    b.evenement = SDL_Event();
    b.continuer = 1;
    b.effacer = 1;
    b.pause = SDL_Delay;
}

file_evenements &evenements_en_attente() {
    return en_attente;
}

namespace {

// Every event pending in SDL goes into the viewer's queue, and the frame takes one from there.
// With none waiting the record keeps the last one, so a held key acts in every frame until its
// key-up or any other event arrives.
void prendre_un_evenement(boucle &b) {
    {
        par_la_sdl d;
        SDL_Event e;
        while (SDL_PollEvent(&e))
            en_attente.recueillir(e);
    }
    en_attente.prendre(b.evenement);
}

} // namespace

void image(boucle &b, scene &s) {
    prendre_un_evenement(b);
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
    {
        par_la_sdl d;
        SDL_Flip(ecran);
    }
    b.pause(40);
}

int tourner(boucle &b, scene &s) {
    while (b.continuer != 0)
        image(b, s);
    par_la_sdl d;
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
