#include "ecriture_voiture.h"

#include "erreur.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace {

double centieme(double v) {
    double r = std::round(v * 100) / 100;
    return r == 0 ? 0.0 : r; // no "-0.00"
}

// The temporary file being written, which the signal handler removes.
char en_cours[4096];

extern "C" void interrompu(int signal) {
    if (en_cours[0] != '\0')
        unlink(en_cours);
    _exit(128 + signal);
}

const int signaux[] = {SIGINT, SIGTERM, SIGHUP};

std::string raison_systeme() {
    return std::strerror(errno);
}

std::string dossier_de(const std::string &chemin) {
    std::size_t barre = chemin.rfind('/');
    return barre == std::string::npos ? "" : chemin.substr(0, barre + 1);
}

} // namespace

std::string texte_voiture(const std::vector<point> &huitiemes) {
    std::vector<point> arrondis;
    arrondis.reserve(huitiemes.size());
    for (const point &p : huitiemes)
        arrondis.push_back({centieme(p.x), centieme(p.y), centieme(p.z)});
    std::sort(arrondis.begin(), arrondis.end(), [](const point &a, const point &b) {
        return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
    });
    std::string texte;
    char ligne[128];
    for (const point &p : arrondis) {
        int n = std::snprintf(ligne, sizeof ligne, "%.2f %.2f %.2f\n", p.x, p.y, p.z);
        texte.append(ligne, std::size_t(n));
    }
    return texte;
}

std::string suivre_liens(const std::string &chemin) {
    std::string c = chemin;
    for (int sauts = 0; sauts < 40; ++sauts) {
        struct stat etat;
        if (lstat(c.c_str(), &etat) != 0 || !S_ISLNK(etat.st_mode))
            return c;
        std::string lien(std::size_t(etat.st_size > 0 ? etat.st_size : 4095) + 1, '\0');
        ssize_t n = readlink(c.c_str(), &lien[0], lien.size());
        if (n < 0 || std::size_t(n) >= lien.size())
            return c;
        lien.resize(std::size_t(n));
        // A relative link is read from the folder that holds it.
        c = !lien.empty() && lien[0] == '/' ? lien : dossier_de(c) + lien;
    }
    throw erreur_conversion("trop de liens symboliques à suivre");
}

sortie_reservee::sortie_reservee(const std::string &cible) : fichier(suivre_liens(cible)) {
    temporaire = fichier + ".tmp" + std::to_string(getpid());
    if (temporaire.size() >= sizeof en_cours)
        throw erreur_conversion("chemin trop long");
    // The handlers are in place before the file exists, so that no signal can leave it behind.
    std::memcpy(en_cours, temporaire.c_str(), temporaire.size() + 1);
    for (int s : signaux)
        std::signal(s, interrompu);
    fd = open(temporaire.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        std::string raison = raison_systeme();
        for (int s : signaux)
            std::signal(s, SIG_DFL);
        en_cours[0] = '\0';
        throw erreur_conversion("impossible de créer " + temporaire + " (" + raison + ")");
    }
    // The file replaced keeps its permissions.
    struct stat ancien;
    if (stat(fichier.c_str(), &ancien) == 0 && S_ISREG(ancien.st_mode))
        fchmod(fd, ancien.st_mode & 07777);
}

sortie_reservee::~sortie_reservee() {
    if (fd >= 0)
        close(fd);
    if (en_cours[0] != '\0')
        unlink(en_cours);
    for (int s : signaux)
        std::signal(s, SIG_DFL);
    en_cours[0] = '\0';
}

void sortie_reservee::ecrire(const std::string &texte) {
    bool ecrit = true;
    std::string raison;
    for (std::size_t fait = 0; ecrit && fait < texte.size();) {
        ssize_t n = write(fd, texte.data() + fait, texte.size() - fait);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ecrit = false;
            raison = n < 0 ? raison_systeme() : "rien n'a pu être écrit";
        } else {
            fait += std::size_t(n);
        }
    }
    if (close(fd) != 0 && ecrit) {
        ecrit = false;
        raison = raison_systeme();
    }
    fd = -1;
    if (ecrit && std::rename(temporaire.c_str(), fichier.c_str()) != 0) {
        ecrit = false;
        raison = raison_systeme();
    }
    if (!ecrit)
        throw erreur_conversion("écriture impossible (" + raison + ")");
    en_cours[0] = '\0';
}
