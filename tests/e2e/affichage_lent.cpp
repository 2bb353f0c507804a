/*
 * Listens on a local X socket and relays bytes between its clients and a real server's socket. The
 * constructor takes the first number it can bind and starts an accepting thread, which starts one
 * relay thread for each client. The threads share the flag fini: the destructor sets it, and their
 * waits are cut into short slices so that they notice it and can be joined.
 */
#include "affichage_lent.h"

#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Display numbers apart from those of the scenarios' absent and silent displays (4900 to
// 4999) and from those Xvfb hands out from :0 upwards.
const int PREMIER = 5000, DERNIER = 5049;

sockaddr_un adresse_de(const std::string &chemin) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    // The structure starts zeroed and the last byte is never written, so the path stays
    // terminated; a longer one is cut.
    std::strncpy(a.sun_path, chemin.c_str(), sizeof a.sun_path - 1);
    return a;
}

// Copies what one side has into the other; false once either side is closed.
bool passer(int de, int vers) {
    char tampon[65536];
    ssize_t n = read(de, tampon, sizeof tampon);
    if (n <= 0)
        return false;
    // write may take only part of the bytes, so the rest is offered again until all n have gone.
    for (ssize_t fait = 0; fait < n;) {
        ssize_t e = write(vers, tampon + fait, size_t(n - fait));
        if (e <= 0)
            return false;
        fait += e;
    }
    return true;
}

} // namespace

affichage_lent::affichage_lent(const serveur_x &serveur, millisecondes retard) : retard(retard) {
    // For a server on ":3" the target is "/tmp/.X11-unix/X3".
    cible = "/tmp/.X11-unix/X" + serveur.affichage.substr(1);
    for (int n = PREMIER; n <= DERNIER && ecoute < 0; n++) {
        struct stat e;
        if (stat(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), &e) == 0)
            continue;
        std::string essai = "/tmp/.X11-unix/X" + std::to_string(n);
        sockaddr_un a = adresse_de(essai);
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
            listen(fd, 16) == 0) {
            ecoute = fd;
            chemin = essai;
            affichage = ":" + std::to_string(n);
        } else if (fd >= 0) {
            close(fd);
        }
    }
    if (ecoute >= 0)
        accueil = std::thread([this] { accueillir(); });
}

affichage_lent::~affichage_lent() {
    fini = true;
    if (accueil.joinable())
        accueil.join();
    // Only the accepting thread adds to relais, so it is joined first; after that the vector can
    // no longer change under this loop.
    for (std::thread &r : relais)
        r.join();
    if (ecoute >= 0) {
        close(ecoute);
        unlink(chemin.c_str());
    }
}

void affichage_lent::accueillir() {
    bool premier = true;
    while (!fini) {
        pollfd p{ecoute, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0)
            continue;
        int client = accept4(ecoute, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        // premier is captured by value, so clearing it below does not reach the relay just
        // started.
        relais.emplace_back([this, client, premier] { relayer(client, premier); });
        premier = false;
    }
}

void affichage_lent::relayer(int client, bool premier) {
    // The client is already accepted during this delay; it simply gets no answer yet.
    if (premier)
        for (auto fin = std::chrono::steady_clock::now() + retard;
             !fini && std::chrono::steady_clock::now() < fin;)
            std::this_thread::sleep_for(millisecondes(10));
    sockaddr_un a = adresse_de(cible);
    int serveur = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (serveur >= 0 && connect(serveur, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0) {
        bool ouvert = true;
        while (ouvert && !fini) {
            pollfd p[2] = {{client, POLLIN, 0}, {serveur, POLLIN, 0}};
            if (poll(p, 2, 50) <= 0)
                continue;
            // A hang-up or an error also sets revents; the read then returns 0 or less and ends
            // the relay.
            if (p[0].revents != 0)
                ouvert = passer(client, serveur);
            if (ouvert && p[1].revents != 0)
                ouvert = passer(serveur, client);
        }
    }
    if (serveur >= 0)
        close(serveur);
    close(client);
}
