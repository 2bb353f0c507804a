#ifndef E2E_SCENARIO_H
#define E2E_SCENARIO_H

#include "modele.h"
#include "x_virtuel.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

using namespace std::chrono_literals;

// One scenario: its own X server, a fresh working folder with copies of the two car files, and
// the built viewer run in it. Everything goes when the scenario ends, passed or not.
class scenario : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The screen that SetUp gives the scenario's X server.
    virtual std::string taille_ecran() const { return "1024x768"; }

    void lancer(); // starts the viewer on the scenario's display
    // Starts it with these variables alone, besides the session's XDG_RUNTIME_DIR.
    void lancer(const variables &env);
    std::string erreur() const; // what it wrote on standard error so far
    scene_modele depart() const { return scene_modele::au_depart(OBJET3D_DONNEES); }

    // A key pressed and released at once through XTest, as one xdotool command.
    void taper(const std::string &touche);

    // Polls the screen, at most `limite`, until `condition` holds for a capture, which is then
    // in `ecran`. Fails the test and returns false if the viewer ended or the time ran out.
    bool attendre(const std::function<bool(const image &)> &condition, millisecondes limite,
                  image &ecran, const std::string &quoi);

    // Polls until three captures taken several frames apart are the same.
    image stable(millisecondes limite = 8000ms);

    // The first frame: the screen lit and still.
    image premiere_image();

    // The screen comes to show `attendu` within `limite` and still shows it a few frames later.
    // Otherwise the screen, the expectation and their differences are saved as PNG files.
    ::testing::AssertionResult montre(const image &attendu, const std::string &nom,
                                      millisecondes limite = 5000ms);

    // Saves pictures for a failure report; returns where.
    std::string sauver(const std::string &nom, const image &ecran, const image *attendu);

    std::string racine, travail;
    std::unique_ptr<serveur_x> x;
    std::unique_ptr<processus> vue;
};

#endif
