// The end-to-end tests' model of the frames, driven line by line from the browser tests: they
// tell it what the keys did to the scene and hand it the canvas, and it answers how many pixels
// differ from what the viewer should show.
//
//   modele_web DATA_FOLDER FAILURE_FOLDER      then commands on standard input, one a line:
//
//   depart | reinitialiser                    the start-up scene | keypad 0
//   deplacer OBJECT DX DY DZ                  a move of one shown object
//   transformer OBJECT F                      a scaling by F about the origin
//   pas AXIS SIGN                             the rotation step about AXIS raised (+1) or lowered
//   tourner AXIS                              one frame's turn of the four shown objects
//   forme OBJECT TARGET                       one morph step toward a hidden object as built
//   traces on|off                             frames drawn over the ones before, or cleared
//   comparer FILE NAME                        a canvas (RGBA bytes) against the scene
//   chercher FILE NAME MAX COMMAND...         steps COMMAND until the scene shows the canvas
//
// Each answers one line: "ok", "ecarts N [pictures in FOLDER]", "etapes K" or "erreur TEXT".
// With trails on, the expected picture is every frame drawn so far, so comparer and chercher
// draw the scene over it as one more frame.
#include "../e2e/modele.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

struct etat {
    std::string donnees, echecs;
    scene_modele s;
    float angles[3] = {ANGLE_DEPART, ANGLE_DEPART, ANGLE_DEPART};
    bool traces = false;
    image dessus; // with trails: what the frames before left

    nuage &objet(const std::string &nom) {
        if (nom == "cube")
            return s.cube;
        if (nom == "sphere")
            return s.sphere;
        if (nom == "pyramide")
            return s.pyramide;
        if (nom == "voiture")
            return s.voiture;
        throw std::runtime_error("no object " + nom);
    }

    int axe(const std::string &nom) const {
        if (nom == "x" || nom == "y" || nom == "z")
            return nom[0] - 'x';
        throw std::runtime_error("no axis " + nom);
    }

    // What the next frame shows.
    image rendu() const {
        if (!traces)
            return s.rendu();
        image im = dessus;
        for (const nuage *o : {&s.cube, &s.sphere, &s.pyramide, &s.voiture})
            dessiner(im, *o);
        return im;
    }

    // A step of the scene; with trails on, the frame before it is kept under the next ones.
    void pas(std::istream &mots) {
        if (traces)
            dessus = rendu();
        std::string quoi;
        mots >> quoi;
        if (quoi == "deplacer") {
            std::string nom;
            float dx, dy, dz;
            mots >> nom >> dx >> dy >> dz;
            deplacer(objet(nom), dx, dy, dz);
        } else if (quoi == "transformer") {
            std::string nom;
            float f;
            mots >> nom >> f;
            transformer(objet(nom), diagonale(f));
        } else if (quoi == "tourner") {
            std::string nom;
            mots >> nom;
            int a = axe(nom);
            matrice3 (*construire[3])(float) = {rotation_x, rotation_y, rotation_z};
            matrice3 m = construire[a](angles[a]);
            for (nuage *o : {&s.cube, &s.sphere, &s.pyramide, &s.voiture})
                tourner(*o, m);
        } else if (quoi == "forme") {
            std::string nom, cible;
            mots >> nom >> cible;
            vers_la_forme(objet(nom), batie(cible));
        } else {
            throw std::runtime_error("no step " + quoi);
        }
        if (!mots)
            throw std::runtime_error("missing arguments to " + quoi);
    }

    nuage batie(const std::string &nom) const {
        if (nom == "cube")
            return cube_bati();
        if (nom == "sphere")
            return sphere_batie();
        if (nom == "pyramide")
            return pyramide_batie();
        if (nom == "voiture")
            return voiture_batie(donnees + "/voiture2.txt", 883);
        throw std::runtime_error("no target " + nom);
    }

    std::string sauver(const std::string &nom, const image &ecran, const image &attendu) const {
        std::string base = echecs + "/" + nom;
        ecrire_png(base + "-navigateur.png", ecran);
        ecrire_png(base + "-attendu.png", attendu);
        ecrire_png(base + "-ecarts.png", image_des_ecarts(ecran, attendu));
        return base + "-*.png";
    }
};

// The canvas as the page reads it, R G B A a pixel.
image lire_toile(const std::string &chemin) {
    std::ifstream f(chemin, std::ios::binary);
    std::string o((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (o.size() != size_t(LARGEUR) * HAUTEUR * 4)
        throw std::runtime_error(chemin + ": not a 1024x768 RGBA canvas");
    image im(LARGEUR, HAUTEUR);
    for (size_t i = 0; i < im.pixels.size(); i++)
        im.pixels[i] = rgb(uint8_t(o[4 * i]), uint8_t(o[4 * i + 1]), uint8_t(o[4 * i + 2]));
    return im;
}

std::string executer(etat &e, const std::string &ligne) {
    std::istringstream mots(ligne);
    std::string commande;
    mots >> commande;
    if (commande == "depart" || commande == "reinitialiser") {
        if (commande == "depart")
            e.s = scene_modele::au_depart(e.donnees);
        else
            e.s.reinitialiser(e.donnees);
        for (float &a : e.angles)
            a = ANGLE_DEPART;
        e.traces = false;
        return "ok";
    }
    if (commande == "pas") {
        std::string nom;
        int signe = 0;
        mots >> nom >> signe;
        float &a = e.angles[e.axe(nom)];
        a = float(double(a) + signe * (3.14159265358979323846 / 360));
        return "ok";
    }
    if (commande == "traces") {
        std::string oui;
        mots >> oui;
        if (oui == "on" && !e.traces)
            e.dessus = e.s.rendu();
        e.traces = oui == "on";
        return "ok";
    }
    if (commande == "deplacer" || commande == "transformer" || commande == "tourner" ||
        commande == "forme") {
        std::istringstream pas(ligne);
        e.pas(pas);
        return "ok";
    }
    if (commande == "comparer" || commande == "chercher") {
        std::string fichier, nom;
        mots >> fichier >> nom;
        image ecran = lire_toile(fichier);
        if (commande == "comparer") {
            image attendu = e.rendu();
            long n = comparer(ecran, attendu).nombre;
            if (n == 0)
                return "ecarts 0";
            return "ecarts " + std::to_string(n) + " pictures in " + e.sauver(nom, ecran, attendu);
        }
        int max = 0;
        mots >> max;
        std::string reste;
        std::getline(mots, reste);
        long meilleur = -1;
        for (int k = 0; k <= max; k++) {
            if (k > 0) {
                std::istringstream pas(reste);
                e.pas(pas);
            }
            image attendu = e.rendu();
            long n = comparer(ecran, attendu).nombre;
            if (n == 0)
                return "etapes " + std::to_string(k);
            if (meilleur < 0 || n < meilleur)
                meilleur = n;
        }
        return "ecarts " + std::to_string(meilleur) + " at best after up to " +
               std::to_string(max) + " steps";
    }
    throw std::runtime_error("no command " + commande);
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::cerr << "usage: modele_web DATA_FOLDER FAILURE_FOLDER\n";
        return 2;
    }
    etat e;
    e.donnees = argv[1];
    e.echecs = argv[2];
    e.s = scene_modele::au_depart(e.donnees);
    std::string ligne;
    while (std::getline(std::cin, ligne)) {
        std::string reponse;
        try {
            reponse = executer(e, ligne);
        } catch (const std::exception &x) {
            reponse = std::string("erreur ") + x.what();
        }
        std::cout << reponse << std::endl;
    }
    return 0;
}
