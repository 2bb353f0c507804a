// Linked into the viewer on POSIX systems only (CMakeLists.txt), as build glue beside the
// portable sources: tells the viewer's watchdogs whether the Wayland compositor that SDL's
// wayland driver talks to has gone. A compositor that ends or is killed leaves its socket
// refusing connections, or removes it; one that is only stopped still takes them. Everything
// here is safe in a signal handler: the socket's address is worked out when the program loads.

#include "veille.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

sockaddr_un adresse{};
bool connue = false;

// As libwayland finds it: WAYLAND_DISPLAY (wayland-0 by default), under XDG_RUNTIME_DIR unless
// it is a path. A socket handed over in WAYLAND_SOCKET has no address to try.
void trouver_l_adresse() {
    if (std::getenv("WAYLAND_SOCKET") != nullptr)
        return;
    const char *nom = std::getenv("WAYLAND_DISPLAY");
    if (nom == nullptr || nom[0] == '\0')
        nom = "wayland-0";
    const char *dossier = nom[0] == '/' ? "" : std::getenv("XDG_RUNTIME_DIR");
    if (dossier == nullptr)
        return;
    std::size_t d = std::strlen(dossier), n = std::strlen(nom), trait = d > 0 ? 1 : 0;
    if (d + trait + n >= sizeof adresse.sun_path)
        return;
    adresse.sun_family = AF_UNIX;
    std::memcpy(adresse.sun_path, dossier, d);
    if (trait != 0)
        adresse.sun_path[d] = '/';
    std::memcpy(adresse.sun_path + d + trait, nom, n + 1);
    connue = true;
}

bool refuse() {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    int r = connect(fd, reinterpret_cast<const sockaddr *>(&adresse), sizeof adresse);
    int e = errno;
    close(fd);
    return r != 0 && (e == ECONNREFUSED || e == ENOENT);
}

// A compositor that has just died may hold its listening socket a moment longer than the
// connection SDL saw break: `attente` ms of looking again, every 10 ms.
bool disparu(const char *pilote, int attente) {
    if (!connue || std::strcmp(pilote, "wayland") != 0)
        return false;
    for (int fait = 0;; fait += 10) {
        if (refuse())
            return true;
        if (fait >= attente)
            return false;
        timespec dix = {0, 10 * 1000 * 1000};
        nanosleep(&dix, nullptr);
    }
}

struct sonde_au_chargement {
    sonde_au_chargement() {
        trouver_l_adresse();
        affichage_disparu = disparu;
    }
} au_chargement;

} // namespace
