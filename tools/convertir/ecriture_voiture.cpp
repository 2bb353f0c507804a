#include "ecriture_voiture.h"

#include "erreur.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <tuple>
#include <unistd.h>

namespace {

double centieme(double v) {
    double r = std::round(v * 100) / 100;
    return r == 0 ? 0.0 : r; // pas de « -0.00 »
}

// Le fichier temporaire en cours d'écriture, que le gestionnaire de signal efface.
char temporaire[4096];

extern "C" void interrompu(int signal) {
    if (temporaire[0] != '\0')
        unlink(temporaire);
    _exit(128 + signal);
}

std::string raison_systeme() {
    return std::strerror(errno);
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

void ecrire_voiture(const std::string &cible, const std::string &texte) {
    std::string chemin = cible + ".tmp" + std::to_string(getpid());
    if (chemin.size() >= sizeof temporaire)
        throw erreur_conversion("chemin trop long");
    std::FILE *f = std::fopen(chemin.c_str(), "wx");
    if (f == nullptr)
        throw erreur_conversion("impossible de créer " + chemin + " (" + raison_systeme() + ")");
    std::memcpy(temporaire, chemin.c_str(), chemin.size() + 1);
    std::signal(SIGINT, interrompu);
    std::signal(SIGTERM, interrompu);

    bool ecrit = std::fwrite(texte.data(), 1, texte.size(), f) == texte.size();
    ecrit = std::fflush(f) == 0 && ecrit;
    std::string raison = ecrit ? "" : raison_systeme();
    if (std::fclose(f) != 0 && ecrit) {
        ecrit = false;
        raison = raison_systeme();
    }
    if (ecrit && std::rename(chemin.c_str(), cible.c_str()) != 0) {
        ecrit = false;
        raison = raison_systeme();
    }
    if (!ecrit)
        std::remove(chemin.c_str());
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    temporaire[0] = '\0';
    if (!ecrit)
        throw erreur_conversion("écriture impossible (" + raison + ")");
}
