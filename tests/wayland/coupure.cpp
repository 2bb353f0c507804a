// Preloaded into the viewer by tests/wayland/essais.sh, built in the Debian 13 root: as the
// viewer asks SDL for its video mode, the process OBJET3D_COUPURE_PID (the compositor) gets
// SIGKILL, or SIGSTOP with OBJET3D_COUPURE_SIGNAL=STOP, OBJET3D_COUPURE_MS milliseconds later,
// while SDL is setting the mode up; should SDL be done sooner, the mode is handed back to the
// viewer only once the compositor has ended (or stopped), so that it is always lost before the
// viewer has its screen. With OBJET3D_COUPURE_DUREE=FILE and no process to
// signal, it writes there how many milliseconds the mode took instead.
#include <SDL.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <string>
#include <thread>

namespace {

// Waits, at most two seconds, until the process is in the state the signal puts it in: a
// zombie or gone after SIGKILL, stopped after SIGSTOP.
void attendre_l_effet(pid_t cible, int signal) {
    for (int i = 0; i < 200; i++) {
        std::ifstream f("/proc/" + std::to_string(cible) + "/stat");
        std::string ligne;
        if (!std::getline(f, ligne))
            return;
        std::string::size_type fin = ligne.rfind(") ");
        char etat = fin != std::string::npos && fin + 2 < ligne.size() ? ligne[fin + 2] : '?';
        if (etat == (signal == SIGSTOP ? 'T' : 'Z') || (signal != SIGSTOP && etat == 'X'))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace

extern "C" SDL_Surface *SDL_SetVideoMode(int largeur, int hauteur, int bits, Uint32 options) {
    using mode = SDL_Surface *(*)(int, int, int, Uint32);
    static mode vrai = reinterpret_cast<mode>(dlsym(RTLD_NEXT, "SDL_SetVideoMode"));
    const char *pid = std::getenv("OBJET3D_COUPURE_PID");
    const char *ms = std::getenv("OBJET3D_COUPURE_MS");
    const char *signal = std::getenv("OBJET3D_COUPURE_SIGNAL");
    std::thread coupure;
    if (pid != nullptr) {
        pid_t cible = std::atoi(pid);
        int apres = ms != nullptr ? std::atoi(ms) : 0;
        int s = signal != nullptr && std::strcmp(signal, "STOP") == 0 ? SIGSTOP : SIGKILL;
        coupure = std::thread([=] {
            std::this_thread::sleep_for(std::chrono::milliseconds(apres));
            kill(cible, s);
            attendre_l_effet(cible, s);
        });
    }
    auto debut = std::chrono::steady_clock::now();
    SDL_Surface *ecran = vrai(largeur, hauteur, bits, options);
    if (coupure.joinable())
        coupure.join();
    const char *duree = std::getenv("OBJET3D_COUPURE_DUREE");
    if (duree != nullptr && pid == nullptr) {
        if (FILE *f = std::fopen(duree, "w")) {
            std::fprintf(
                f, "%lld\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - debut)
                                           .count()));
            std::fclose(f);
        }
    }
    return ecran;
}
