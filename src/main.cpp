#include "main.h"
#include "veille.h"

// SDL.h comes before main so that, where SDL brings start-up code of its own, it renames main
// to the SDL_main that this code calls.
#include <SDL.h>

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

// What SDL_VIDEODRIVER named at start-up, for the opening watchdog's thread.
char pilote_demande[32] = "";

// Set when the opening watchdog's own handlers were in place as SDL went to put its own: the
// classic SDL 1.2 then keeps what it finds, and leaves Ctrl+C without its quit event.
bool gestionnaires_de_sdl_manques = false;

void interrompre(int) {
    std::_Exit(1);
}

// Opening a display that accepts the connection and never answers (a stopped X server, a stale
// forwarding) blocks inside SDL_Init for ever, where SDL's signal handlers only queue a quit
// that nobody will read. After a second, Ctrl+C and SIGTERM end the process; after five the
// display counts as absent, as it does at once when it is seen to go away. SDL's handlers come
// back once the display has answered.
int SDLCALL veiller_l_ouverture(void *fin) {
    void (*sigint)(int) = nullptr;
    void (*sigterm)(int) = nullptr;
    for (int dixiemes = 0; dixiemes < 50; dixiemes++) {
        if (dixiemes == 10) {
            sigint = std::signal(SIGINT, interrompre);
            sigterm = std::signal(SIGTERM, interrompre);
        }
        if (a_temps(fin, 100)) {
            if (dixiemes >= 10) {
                gestionnaires_de_sdl_manques =
                    std::signal(SIGINT, sigint) == interrompre && sigint == SIG_DFL;
                std::signal(SIGTERM, sigterm);
            }
            return 0;
        }
        if (affichage_disparu != nullptr && affichage_disparu(pilote_demande, 0))
            finir_sans_affichage();
    }
    finir_sans_affichage();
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
    if (dans_la_sdl()) {
        std::fflush(nullptr);
        std::_Exit(1);
    }
    veille garde = commencer(veiller_la_fin);
    SDL_Quit();
    finir(garde);
}

// A driver that shows nothing, refused. The display is not dead there, and a terminal driver
// has changed the terminal's modes: SDL is shut down first, then the message goes on the
// screen the user is back on.
[[noreturn]] void refuser_le_pilote() {
    rendre_affichage();
    char raison[512];
    decrire_l_absence(raison, sizeof raison);
    std::fprintf(stderr, "Erreur d'initialisation de la SDL : %s\n", raison);
    std::exit(1);
}

// The classic SDL 1.2 falls back to libcaca's text driver wherever no display answers. On a
// terminal that driver switches to the alternate screen, hides the cursor, turns mouse reporting
// on and sets the title before the viewer can refuse it; with TERM unset its ncurses prints a
// line and ends the process from inside SDL_Init. Where no driver is asked for (the viewer
// refuses that one then) and the user has chosen none of libcaca's own, libcaca is given its
// driver that shows nothing and leaves the terminal alone.
void ecarter_le_terminal() {
    static char caca[] = "CACA_DRIVER=null";
    if (!choisi("SDL_VIDEODRIVER") && SDL_getenv("CACA_DRIVER") == nullptr)
        SDL_putenv(caca);
}

// The video mode and the caption, watched: should the display go away meanwhile (a compositor
// lost), the viewer ends with status 1 and the mode's message instead of crashing inside SDL or
// waiting on the dead display for ever.
void ouvrir_l_ecran() {
    char pilote[32] = "";
    SDL_VideoDriverName(pilote, sizeof pilote);
    char raison[512], message[640];
    decrire_l_absence(raison, sizeof raison);
    const char *aucun = std::strstr(raison, "none answers");
    std::snprintf(message, sizeof message,
                  "Impossible de charger le mode vid\xe9o : the display went away: %s\nq",
                  aucun != nullptr ? aucun : raison);
    debut_de_l_ouverture(pilote, message);
    {
        par_la_sdl d;
        ecran =
            SDL_SetVideoMode(RESOL_X, RESOL_Y, 32, SDL_HWSURFACE | SDL_DOUBLEBUF | SDL_FULLSCREEN);
    }
    if (ecran == nullptr) {
        fin_de_l_ouverture();
        finir_si_disparu();
        std::fprintf(stderr, "Impossible de charger le mode vid\xe9o : %s\nq", SDL_GetError());
        std::exit(1);
    }
    {
        par_la_sdl d;
        SDL_WM_SetCaption("Kelvarne - Objet 3D", nullptr);
    }
    fin_de_l_ouverture();
    finir_si_disparu();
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
    ecarter_le_terminal();
    std::strncpy(pilote_demande, valeur("SDL_VIDEODRIVER"), sizeof pilote_demande - 1);
    veille ouverture = commencer(veiller_l_ouverture);
    int init = SDL_Init(SDL_INIT_VIDEO);
    finir(ouverture);
    if (init == -1) {
        std::fprintf(stderr, "Erreur d'initialisation de la SDL : %s\n", SDL_GetError());
        std::exit(1);
    }
    // The last handler registered runs first: the watchdog is stopped once SDL is down.
    std::atexit(arreter_la_garde);
    std::atexit(rendre_affichage);
    garder_les_signaux(gestionnaires_de_sdl_manques);
    char pilote[32] = "";
    if (pilote_sans_affichage(SDL_getenv("SDL_VIDEODRIVER"),
                              SDL_VideoDriverName(pilote, sizeof pilote)))
        refuser_le_pilote();
    ouvrir_l_ecran();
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
