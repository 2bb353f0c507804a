#ifndef ECRAN_TEST_H
#define ECRAN_TEST_H

#include "main.h"

#include <filesystem>
#include <string>

// Opens the viewer's screen once per test process, through the viewer's own start-up, on
// whatever driver SDL_VIDEODRIVER names (CTest sets "dummy").
boucle &ecran_ouvert();

// A loop state as the start-up leaves it, on the screen already open, with the given pause and
// no event pending, in SDL or in the viewer's queue.
boucle boucle_neuve(void (*pause)(Uint32 ms));

// Puts a blank surface of the given depth in place of the screen for the lifetime of the
// object, so that pixel writers can be watched on every pixel size.
class surface_echangee {
  public:
    surface_echangee(int largeur, int hauteur, int bits);
    ~surface_echangee();
    surface_echangee(const surface_echangee &) = delete;
    surface_echangee &operator=(const surface_echangee &) = delete;

    SDL_Surface *surface;

  private:
    SDL_Surface *ancien;
};

// A fresh empty folder under the system's temporary folder.
std::string dossier_temporaire();

// Writes text to a file, replacing it.
void ecrire_fichier(const std::string &chemin, const std::string &texte);

// Copies the committed car files into a folder.
void copier_voitures(const std::string &dossier);

// Makes a folder the working directory for the lifetime of the object.
class dans_dossier {
  public:
    explicit dans_dossier(const std::string &dossier);
    ~dans_dossier();
    dans_dossier(const dans_dossier &) = delete;
    dans_dossier &operator=(const dans_dossier &) = delete;

  private:
    std::filesystem::path ancien; // kept as a path: a string would lose letters on Windows
};

#endif
