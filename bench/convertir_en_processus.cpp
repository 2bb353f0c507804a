// The converter's work on a file with its default options, the reading included, all in this
// one process: what `convertir_objet ENTREE SORTIE` would cost without its reading child. The
// isolation's benchmark runs it against the command, in pairs; it is no tool for users, since
// it reads untrusted files with no limits.
//
//   convertir_en_processus ENTREE SORTIE
#include "conversion.h"
#include "ecriture_voiture.h"
#include "erreur.h"
#include "lecture.h"
#include "lecture_isolee.h"
#include "placement.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage : %s ENTREE SORTIE\n", argv[0]);
        return 2;
    }
    try {
        const entree_verifiee entree = verifier_entree(argv[1]);
        const sortie_reservee sortie(argv[2], false);
        objet_lu objet = lire_objet(entree.chemin);
        options_placement placement;
        placement.haut = haut_par_defaut(entree.chemin);
        placement.origine = objet.origine;
        std::vector<point> points = points_de_l_objet(objet, 1065, false);
        sortie.ecrire(texte_voiture(placer(std::move(points), placement)));
    } catch (const erreur_conversion &e) {
        std::fprintf(stderr, "%s : %s\n", argv[1], e.what());
        return 1;
    }
    return 0;
}
