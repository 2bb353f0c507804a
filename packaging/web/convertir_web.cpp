// The converter's entry for the web page's worker (conversion.js). The files the user gave lie
// in the working folder of Emscripten's file system; convertir_fichier(NOM) makes both cars of
// NOM, the bytes that `convertir_objet --modele 1 NOM SORTIE` and `--modele 2` write, or the one
// line that it prints for a refusal. The object is read once and sampled twice. There is no
// child process here: the worker is the reading's cell (the page ends it when it takes too long,
// and its memory has a maximum, past which an allocation fails as "mémoire insuffisante").
#include "conversion.h"
#include "ecriture_voiture.h"
#include "erreur.h"
#include "lecture.h"
#include "lecture_travail.h"
#include "message.h"
#include "placement.h"

#include <emscripten.h>

#include <new>
#include <string>
#include <utility>
#include <vector>

// Module.progression(part), when the worker set it, with the part done from 0 to 1.
EM_JS(void, signaler_progression, (double part), {
    if (Module["progression"])
        Module["progression"](part);
});

namespace {

const std::size_t points_modele[2] = {1065, 883};

struct resultat {
    std::string voitures[2], remarques, refus;
};
resultat dernier;

// Memory past the module's maximum: the readers word a failed allocation as a file they cannot
// read, which it is not, so that a failure of new is noted here, as the Linux converter's
// reading child notes it, and told as what it is.
bool memoire_epuisee = false;

void plus_de_memoire() {
    memoire_epuisee = true;
    std::set_new_handler(nullptr);
    throw std::bad_alloc();
}

// The car's text as the converter writes it with its default options.
std::string texte_place(std::vector<point> points, const std::string &nom, point origine) {
    options_placement placement;
    placement.haut = haut_par_defaut(nom);
    placement.origine = origine;
    return texte_voiture(placer(std::move(points), placement));
}

} // namespace

// 0 when both cars are made, 1 for a refusal: convertir_resultat then gives them.
extern "C" EMSCRIPTEN_KEEPALIVE int convertir_fichier(const char *fichier) {
    const std::string nom = fichier;
    dernier = resultat();
    memoire_epuisee = false;
    std::set_new_handler(plus_de_memoire);
    try {
        std::vector<point> premiers;
        points_lus lus = lire_puis_travailler(
            nom, [](double f) { signaler_progression(0.8 * f); },
            [&](objet_lu &objet) {
                // Sampling empties the object: the first car works on a copy.
                objet_lu copie = objet;
                premiers = points_de_l_objet(copie, points_modele[0], false);
                signaler_progression(0.9);
                return points_de_l_objet(objet, points_modele[1], false);
            });
        dernier.voitures[0] = texte_place(std::move(premiers), nom, lus.origine);
        dernier.voitures[1] = texte_place(std::move(lus.points), nom, lus.origine);
        if (lus.sans_mesure)
            dernier.remarques = ligne_pour(nom, points_sans_mesure(lus.sans_mesure));
    } catch (const erreur_conversion &e) {
        dernier = resultat();
        dernier.refus = ligne_pour(nom, memoire_epuisee ? "mémoire insuffisante" : e.what());
        return 1;
    } catch (const std::bad_alloc &) {
        dernier = resultat();
        dernier.refus = ligne_pour(nom, "mémoire insuffisante");
        return 1;
    }
    std::set_new_handler(nullptr);
    signaler_progression(1);
    return 0;
}

// 0 and 1: the cars of 1065 and 883 points; 2: the remarks, one a line; 3: the refusal's line.
extern "C" EMSCRIPTEN_KEEPALIVE const char *convertir_resultat(int quoi) {
    switch (quoi) {
    case 0:
    case 1:
        return dernier.voitures[quoi].c_str();
    case 2:
        return dernier.remarques.c_str();
    default:
        return dernier.refus.c_str();
    }
}

// Whether the converter reads the file's format, from its name: the worker picks the model
// among the files given at once.
extern "C" EMSCRIPTEN_KEEPALIVE int convertir_format_lu(const char *fichier) {
    return format_lu(fichier) ? 1 : 0;
}
