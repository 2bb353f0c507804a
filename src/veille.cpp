#include "veille.h"

#include <SDL_thread.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

bool (*affichage_disparu)(const char *pilote, int attente) = nullptr;

veille commencer(int(SDLCALL *surveiller)(void *)) {
    SDL_sem *fin = SDL_CreateSemaphore(0);
    return {fin, fin != nullptr ? SDL_CreateThread(surveiller, fin) : nullptr};
}

void finir(veille &v) {
    if (v.fil != nullptr) {
        SDL_SemPost(v.fin);
        SDL_WaitThread(v.fil, nullptr);
    }
    if (v.fin != nullptr)
        SDL_DestroySemaphore(v.fin);
    v = {nullptr, nullptr};
}

// Polled rather than SDL_SemWaitTimeout: the classic SDL 1.2 times that wait on its own clock,
// which SDL_Init starts afresh.
bool a_temps(void *fin, Uint32 ms) {
    SDL_sem *s = static_cast<SDL_sem *>(fin);
    for (Uint32 attendu = 0; attendu < ms; attendu += 10) {
        if (SDL_SemTryWait(s) == 0)
            return true;
        SDL_Delay(10);
    }
    return SDL_SemTryWait(s) == 0;
}

namespace {

// Lock-free atomics only: the signal handlers read them.
std::atomic<int> appels{0};       // display calls under way
std::atomic<unsigned> progres{0}; // bumped on every way into or out of one
std::atomic<bool> coince{false};  // one has lasted longer than any frame takes
std::atomic<bool> demande{false}; // SIGINT or SIGTERM went to SDL's handler
std::atomic<bool> ouverture{false};
std::atomic<bool> quitter_pour_la_sdl{false}; // the watchdog queues SDL's quit event itself

// A frame's display calls take milliseconds; a stopped X server or compositor holds one for
// as long as it stays stopped.
const Uint32 PAS = 50, SEUIL = 500;

void (*sigint_de_sdl)(int) = SIG_DFL;
void (*sigterm_de_sdl)(int) = SIG_DFL;
void (*segv_avant)(int) = SIG_DFL;
void (*abrt_avant)(int) = SIG_DFL;

char pilote_ouvert[32] = "";
char message_ouverture[640] = "";
veille garde = {nullptr, nullptr};

[[noreturn]] void finir_par_le_message() {
    std::size_t n = std::strlen(message_ouverture);
    for (std::size_t fait = 0; fait < n;) {
        auto r = write(2, message_ouverture + fait, static_cast<unsigned>(n - fait));
        if (r <= 0)
            break;
        fait += std::size_t(r);
    }
    std::_Exit(1);
}

void sur_signal(int s) {
    if (coince.load())
        std::_Exit(1);
    demande.store(true);
    void (*sdl)(int) = s == SIGINT ? sigint_de_sdl : sigterm_de_sdl;
    if (sdl == SIG_DFL && quitter_pour_la_sdl.load()) {
        std::signal(s, sur_signal);
        return;
    }
    if (sdl == SIG_DFL) {
        std::signal(s, SIG_DFL);
        std::raise(s);
        return;
    }
    if (sdl != SIG_IGN)
        sdl(s);
    std::signal(s, sur_signal); // SDL's handler puts itself back in place
}

// A crash inside SDL while the screen is being opened: SDL2's Wayland driver dereferences what
// a lost compositor never sent, or libwayland aborts. On a display that is still there it is a
// crash like any other: the handler that was in place gets the fault again.
void sur_plantage(int s) {
    if (affichage_disparu != nullptr && affichage_disparu(pilote_ouvert, 200))
        finir_par_le_message();
    std::signal(s, s == SIGSEGV ? segv_avant : abrt_avant);
}

int SDLCALL garder(void *fin) {
    unsigned vu = progres.load();
    Uint32 immobile = 0;
    bool poussee = false;
    while (SDL_SemTryWait(static_cast<SDL_sem *>(fin)) != 0) {
        SDL_Delay(PAS);
        unsigned p = progres.load();
        if (appels.load() > 0 && p == vu)
            immobile += PAS;
        else
            immobile = 0;
        vu = p;
        coince.store(immobile >= SEUIL);
        if (coince.load() && demande.load())
            std::_Exit(1);
        if (demande.load() && quitter_pour_la_sdl.load() && !poussee) {
            SDL_Event quitter = SDL_Event();
            quitter.type = SDL_QUIT;
            poussee = SDL_PushEvent(&quitter) == 0;
        }
        if (ouverture.load() && affichage_disparu != nullptr && affichage_disparu(pilote_ouvert, 0))
            finir_par_le_message();
    }
    return 0;
}

} // namespace

par_la_sdl::par_la_sdl() {
    appels++;
    progres++;
}

par_la_sdl::~par_la_sdl() {
    appels--;
    progres++;
}

bool dans_la_sdl() {
    return appels.load() > 0;
}

void garder_les_signaux(bool sans_gestionnaires_de_sdl) {
    quitter_pour_la_sdl.store(sans_gestionnaires_de_sdl);
    sigint_de_sdl = std::signal(SIGINT, sur_signal);
    sigterm_de_sdl = std::signal(SIGTERM, sur_signal);
    if (sigint_de_sdl == SIG_ERR)
        sigint_de_sdl = SIG_DFL;
    if (sigterm_de_sdl == SIG_ERR)
        sigterm_de_sdl = SIG_DFL;
    garde = commencer(garder);
}

void arreter_la_garde() {
    finir(garde);
}

void debut_de_l_ouverture(const char *pilote, const char *message) {
    std::strncpy(pilote_ouvert, pilote, sizeof pilote_ouvert - 1);
    std::strncpy(message_ouverture, message, sizeof message_ouverture - 1);
    if (affichage_disparu != nullptr) {
        segv_avant = std::signal(SIGSEGV, sur_plantage);
        abrt_avant = std::signal(SIGABRT, sur_plantage);
    }
    ouverture.store(true);
}

void fin_de_l_ouverture() {
    ouverture.store(false);
    if (affichage_disparu != nullptr) {
        std::signal(SIGSEGV, segv_avant);
        std::signal(SIGABRT, abrt_avant);
    }
}

void finir_si_disparu() {
    if (affichage_disparu != nullptr && affichage_disparu(pilote_ouvert, 0))
        finir_par_le_message();
}
