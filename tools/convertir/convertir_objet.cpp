// Convertit un nuage de points ou un maillage en fichier de voiture pour le visionneur :
// convertir_objet [options] ENTRÉE SORTIE
#include "echantillonnage.h"
#include "ecriture_voiture.h"
#include "erreur.h"
#include "lecture.h"
#include "placement.h"
#include "progression.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

const char *const usage =
    "usage : convertir_objet [--modele 1|2] [--haut x|y|z] [--taille UNITES] [--sans-centrage] "
    "ENTREE SORTIE\n"
    "  --modele 1  1065 points, pour voiture1.txt (par défaut) ; 2 : 883 points, voiture2.txt\n"
    "  --haut y    l'axe vertical de la source : par défaut z pour STL, PCD, XYZ et PTS, y sinon\n"
    "  --taille 250  la plus grande dimension, en unités d'écran\n"
    "  --sans-centrage  garde l'origine de la source au lieu de centrer l'objet\n";

struct commande {
    std::string entree, sortie;
    int modele = 1;
    options_placement placement;
};

bool lire_commande(int argc, char **argv, commande &c) {
    std::vector<std::string> fichiers;
    bool haut_donne = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        bool valeur = i + 1 < argc;
        if (a == "--modele" && valeur) {
            std::string m = argv[++i];
            if (m != "1" && m != "2")
                return false;
            c.modele = m == "1" ? 1 : 2;
        } else if (a == "--haut" && valeur) {
            std::string h = argv[++i];
            haut_donne = true;
            if (h == "x")
                c.placement.haut = axe_haut::x;
            else if (h == "y")
                c.placement.haut = axe_haut::y;
            else if (h == "z")
                c.placement.haut = axe_haut::z;
            else
                return false;
        } else if (a == "--taille" && valeur) {
            char *fin = nullptr;
            double t = std::strtod(argv[++i], &fin);
            if (*fin != '\0' || !(t > 0) || !(t <= 100000))
                return false;
            c.placement.taille = t;
        } else if (a == "--sans-centrage") {
            c.placement.centrer = false;
        } else if (a.size() > 1 && a[0] == '-') {
            return false;
        } else {
            fichiers.push_back(a);
        }
    }
    if (fichiers.size() != 2)
        return false;
    c.entree = fichiers[0];
    c.sortie = fichiers[1];
    if (!haut_donne)
        c.placement.haut = haut_par_defaut(c.entree);
    return true;
}

std::vector<point> points_voiture(const commande &c) {
    const std::size_t n = c.modele == 1 ? 1065 : 883;
    const bool terminal = sortie_erreur_terminal();
    objet_lu objet;
    {
        progression barre("lecture", terminal);
        objet = lire_objet(c.entree, [&](double f) { barre.avancer(f); });
    }
    std::vector<point> points;
    if (objet.maillage) {
        progression barre("surface", terminal);
        points = echantillonner_surface(objet.sommets, objet.faces, n,
                                        [&](double f) { barre.avancer(f); });
    } else {
        verifier_etendue(objet.sommets);
        points = std::move(objet.sommets);
    }
    options_placement placement = c.placement;
    placement.origine = objet.origine;
    objet = objet_lu();
    progression barre("reduction", terminal);
    return placer(reduire_nuage(points, n, [&](double f) { barre.avancer(f); }), placement);
}

} // namespace

int main(int argc, char **argv) {
    commande c;
    if (!lire_commande(argc, argv, c)) {
        std::fputs(usage, stderr);
        return 2;
    }
    std::string texte;
    try {
        texte = texte_voiture(points_voiture(c));
    } catch (const erreur_conversion &e) {
        std::fprintf(stderr, "%s : %s\n", c.entree.c_str(), e.what());
        return 1;
    } catch (const std::bad_alloc &) {
        std::fprintf(stderr, "%s : mémoire insuffisante\n", c.entree.c_str());
        return 1;
    }
    try {
        ecrire_voiture(c.sortie, texte);
    } catch (const erreur_conversion &e) {
        std::fprintf(stderr, "%s : %s\n", c.sortie.c_str(), e.what());
        return 1;
    }
    return 0;
}
