#include "ecran_test.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

boucle &ecran_ouvert() {
    static boucle b;
    static bool ouvert = false;
    if (!ouvert) {
        demarrer(b);
        ouvert = true;
    }
    return b;
}

boucle boucle_neuve(void (*pause)(Uint32 ms)) {
    boucle b = ecran_ouvert();
    SDL_Event e;
    while (SDL_PollEvent(&e)) // whatever the driver queued at start-up, or a test left
        ;
    evenements_en_attente().vider();
    b.evenement = SDL_Event();
    b.continuer = 1;
    b.effacer = 1;
    b.pause = pause;
    return b;
}

surface_echangee::surface_echangee(int largeur, int hauteur, int bits) : ancien(ecran) {
    ecran_ouvert();
    ancien = ecran;
    surface = SDL_CreateRGBSurface(SDL_SWSURFACE, largeur, hauteur, bits, 0, 0, 0, 0);
    if (surface == nullptr)
        ADD_FAILURE() << "no " << bits << "-bit surface: " << SDL_GetError();
    else
        ecran = surface;
}

surface_echangee::~surface_echangee() {
    ecran = ancien;
    if (surface != nullptr)
        SDL_FreeSurface(surface);
}

namespace {
// The folders made by a test program are removed when it ends.
struct dossiers_faits {
    std::vector<std::string> chemins;
    ~dossiers_faits() {
        std::error_code e;
        for (const std::string &c : chemins)
            std::filesystem::remove_all(c, e);
    }
};
dossiers_faits faits;
} // namespace

// Under the system's temporary folder (TMPDIR on POSIX, TEMP on Windows), a name not taken yet:
// create_directory says whether it made the folder or found one there.
std::string dossier_temporaire() {
    namespace fs = std::filesystem;
    std::error_code e;
    fs::path racine = fs::temp_directory_path(e);
    static std::mt19937_64 hasard{std::random_device{}()};
    for (int essai = 0; !e && essai < 100; essai++) {
        fs::path dossier = racine / ("objet3d-" + std::to_string(hasard() % 1000000000));
        if (fs::create_directory(dossier, e)) {
            faits.chemins.push_back(dossier.string());
            return dossier.string();
        }
    }
    ADD_FAILURE() << "cannot make a temporary folder: " << e.message();
    return ".";
}

void ecrire_fichier(const std::string &chemin, const std::string &texte) {
    std::ofstream f(chemin, std::ios::binary | std::ios::trunc);
    f << texte;
}

void copier_voitures(const std::string &dossier) {
    for (const char *nom : {"voiture1.txt", "voiture2.txt"}) {
        // UTF-8, as the clone's folder names may not be ASCII (Windows reads a plain string in
        // its ANSI code page).
        std::ifstream source(std::filesystem::u8path(std::string(OBJET3D_DONNEES) + "/" + nom),
                             std::ios::binary);
        std::ostringstream contenu;
        contenu << source.rdbuf();
        ecrire_fichier(dossier + "/" + nom, contenu.str());
    }
}

dans_dossier::dans_dossier(const std::string &dossier) {
    std::error_code e;
    ancien = std::filesystem::current_path(e);
    std::filesystem::current_path(dossier, e);
    if (e)
        ADD_FAILURE() << "cannot enter " << dossier << ": " << e.message();
}

dans_dossier::~dans_dossier() {
    std::error_code e;
    std::filesystem::current_path(ancien, e);
    if (e)
        ADD_FAILURE() << "cannot go back to " << ancien.u8string() << ": " << e.message();
}
