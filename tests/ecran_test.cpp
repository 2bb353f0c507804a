#include "ecran_test.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>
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

std::string dossier_temporaire() {
    const char *racine = std::getenv("TMPDIR");
    std::string modele = std::string(racine != nullptr ? racine : "/tmp") + "/objet3d-XXXXXX";
    if (mkdtemp(&modele[0]) == nullptr)
        ADD_FAILURE() << "cannot make a temporary folder";
    faits.chemins.push_back(modele);
    return modele;
}

void ecrire_fichier(const std::string &chemin, const std::string &texte) {
    std::ofstream f(chemin, std::ios::binary | std::ios::trunc);
    f << texte;
}

void copier_voitures(const std::string &dossier) {
    for (const char *nom : {"voiture1.txt", "voiture2.txt"}) {
        std::ifstream source(std::string(OBJET3D_DONNEES) + "/" + nom, std::ios::binary);
        std::ostringstream contenu;
        contenu << source.rdbuf();
        ecrire_fichier(dossier + "/" + nom, contenu.str());
    }
}

dans_dossier::dans_dossier(const std::string &dossier) {
    char *ici = getcwd(nullptr, 0);
    ancien = ici != nullptr ? ici : ".";
    std::free(ici);
    if (chdir(dossier.c_str()) != 0)
        ADD_FAILURE() << "cannot enter " << dossier;
}

dans_dossier::~dans_dossier() {
    if (chdir(ancien.c_str()) != 0)
        ADD_FAILURE() << "cannot go back to " << ancien;
}
