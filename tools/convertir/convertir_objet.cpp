// Turns a point cloud or a mesh into a car file for the viewer:
// convertir_objet [options] ENTREE [SORTIE]
#include "conversion.h"
#include "ecriture_voiture.h"
#include "erreur.h"
#include "lecture.h"
#include "lecture_isolee.h"
#include "message.h"
#include "placement.h"
#include "progression.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The usage, after "usage : " and the name the tool was called by (objet3d-convertir once
// installed, convertir_objet in the build folder).
const char *const usage =
    " [--modele 1|2] [--haut x|y|z] [--taille UNITES] [--sans-centrage] [--] "
    "ENTREE [SORTIE]\n"
    "  --modele 1  1065 points, pour voiture1.txt (par défaut) ; 2 : 883 points, voiture2.txt\n"
    "  --haut y    l'axe vertical de la source : par défaut z pour STL, PCD, XYZ et PTS, y sinon\n"
    "  --taille 250  la plus grande dimension, en unités d'écran (au plus 100000)\n"
    "  --sans-centrage  garde l'origine de la source au lieu de centrer l'objet\n"
    "  --help, --version  affiche cette aide ou la version\n"
    "  sans SORTIE : voiture1.txt ou voiture2.txt dans $XDG_DATA_HOME/objet3d\n"
    "                (~/.local/share/objet3d par défaut)\n";

// What the command line asks for. An empty `sortie` means that no output was named, and main then
// fills it in with a path in the data folder.
struct commande {
    std::string entree, sortie;
    int modele = 1;
    bool aide = false, version = false;
    options_placement placement;
};

// Fills `c` and gives false on a usage error. Help and version return at once, with the rest
// unread and `entree` possibly empty, so main must test those two flags before it uses the paths.
bool lire_commande(int argc, char **argv, commande &c) {
    std::vector<std::string> fichiers;
    bool haut_donne = false, options = true;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // An option that takes a value but comes last matches none of the tests on `valeur` and
        // ends in the final refusal.
        bool valeur = i + 1 < argc;
        // A lone "-" and an empty argument count as file names, and so does everything after "--",
        // which lets a name begin with a dash.
        if (!options || a.size() < 2 || a[0] != '-') {
            fichiers.push_back(a);
        } else if (a == "--") {
            options = false;
        } else if (a == "--help" || a == "-h") {
            c.aide = true;
            return true;
        } else if (a == "--version") {
            c.version = true;
            return true;
        } else if (a == "--modele" && valeur) {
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
            // The whole text must be a number: "250mm" stops at the "m" and is refused. An empty
            // value reads as 0 and fails t > 0. The negated comparisons also turn away NaN, which
            // strtod accepts and which plain t <= 0 or t > 100000 would let through.
            if (*fin != '\0' || !(t > 0) || !(t <= 100000))
                return false;
            c.placement.taille = t;
        } else if (a == "--sans-centrage") {
            c.placement.centrer = false;
        } else {
            return false;
        }
    }
    if (fichiers.empty() || fichiers.size() > 2)
        return false;
    c.entree = fichiers[0];
    if (fichiers.size() == 2)
        c.sortie = fichiers[1];
    // Decided after the loop, once the input's name is known, so that --haut wins whether it
    // stands before or after the file.
    if (!haut_donne)
        c.placement.haut = haut_par_defaut(c.entree);
    return true;
}

// The user's data folder, where the launcher looks for the user's own cars first:
// $XDG_DATA_HOME/objet3d, ~/.local/share/objet3d when it is unset or not absolute.
std::string dossier_donnees() {
    const char *xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && xdg[0] == '/')
        return std::string(xdg) + "/objet3d";
    const char *maison = std::getenv("HOME");
    if (maison == nullptr || maison[0] == '\0') {
        // The account database stands in for a missing HOME. getpwuid gives null when the user has
        // no entry, hence the second test below.
        const passwd *compte = getpwuid(getuid());
        maison = compte != nullptr ? compte->pw_dir : nullptr;
    }
    if (maison == nullptr || maison[0] == '\0')
        throw erreur_conversion("ni XDG_DATA_HOME ni HOME : donnez le fichier de sortie");
    return std::string(maison) + "/.local/share/objet3d";
}

// The output may be none of the files the reading opens, by whatever path or hard link.
void refuser_si_entree(const entree_verifiee &entree, const std::string &sortie) {
    struct stat cible;
    // An output that does not exist yet cannot be one of the inputs, so a failed stat ends the
    // check.
    if (stat(sortie.c_str(), &cible) != 0)
        return;
    // Device and inode together identify a file whatever its path, and stat follows symbolic
    // links. The input's pair was recorded when it was verified.
    if (cible.st_dev == entree.etat.st_dev && cible.st_ino == entree.etat.st_ino)
        throw erreur_conversion("c'est aussi le fichier d'entrée, qui reste tel quel");
    for (const std::string &lu : fichiers_lus(entree.chemin)) {
        struct stat e;
        if (stat(lu.c_str(), &e) == 0 && e.st_dev == cible.st_dev && e.st_ino == cible.st_ino)
            throw erreur_conversion("c'est un fichier que l'entrée lit (" + lu +
                                    "), qui reste tel quel");
    }
}

// The car's points, placed, and how many points without a return the reading dropped.
points_lus points_voiture(const commande &c, const entree_verifiee &entree) {
    // These counts are also written out in the usage text; the two must change together.
    const std::size_t n = c.modele == 1 ? 1065 : 883;
    const bool terminal = sortie_erreur_terminal();
    // In the reading's child process, as the reading: only the n points kept come back.
    points_lus lus = lire_objet_isole(entree, limites_pour(entree), terminal, [&](objet_lu &objet) {
        return points_de_l_objet(objet, n, terminal);
    });
    options_placement placement = c.placement;
    // The origin is known only once the object has been read, so it is added to a copy of the
    // options just before placing.
    placement.origine = lus.origine;
    lus.points = placer(std::move(lus.points), placement);
    return lus;
}

// One line on standard error: the file, then what became of it.
void dire(const std::string &fichier, const std::string &raison) {
    std::fprintf(stderr, "%s\n", ligne_pour(fichier, raison).c_str());
}

} // namespace

// Exit status: 0 for a car written, help or version, 1 for a refused conversion, 2 for bad usage.
// The output path is settled, compared with the inputs and reserved before the long reading
// begins.
int main(int argc, char **argv) {
    commande c;
    const std::string nom =
        lisible(argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "");
    if (!lire_commande(argc, argv, c)) {
        std::fprintf(stderr, "usage : %s%s", nom.c_str(), usage);
        return 2;
    }
    if (c.aide) {
        std::printf("usage : %s%s", nom.c_str(), usage);
        return 0;
    }
    if (c.version) {
        std::printf("objet3d-convertir %s\n", OBJET3D_VERSION);
        return 0;
    }
    entree_verifiee entree;
    try {
        entree = verifier_entree(c.entree);
    } catch (const erreur_conversion &e) {
        dire(c.entree, e.what());
        return 1;
    }
    // Without an output, the data folder, made only when the car is written.
    const bool dans_les_donnees = c.sortie.empty();
    if (dans_les_donnees) {
        try {
            c.sortie = dossier_donnees() + (c.modele == 1 ? "/voiture1.txt" : "/voiture2.txt");
        } catch (const erreur_conversion &e) {
            dire(c.entree, e.what());
            return 1;
        }
    }
    // Declared outside the try so that the count outlives `lus` and can be reported after the
    // writing.
    std::size_t sans_mesure = 0;
    try {
        refuser_si_entree(entree, c.sortie);
        // Built before the reading, so an output refused here costs no conversion work.
        const sortie_reservee sortie(c.sortie, dans_les_donnees);
        std::string texte;
        // Two nested tries choose the file named in the message: a failure to read or convert is
        // told of the input, while one from the comparison, the reservation or the writing reaches
        // the outer catch and is told of the output.
        try {
            points_lus lus = points_voiture(c, entree);
            sans_mesure = lus.sans_mesure;
            texte = texte_voiture(lus.points);
        } catch (const erreur_conversion &e) {
            dire(c.entree, e.what());
            return 1;
        } catch (const std::bad_alloc &) {
            dire(c.entree, "mémoire insuffisante");
            return 1;
        }
        sortie.ecrire(texte);
    } catch (const erreur_conversion &e) {
        dire(c.sortie, e.what());
        return 1;
    }
    // Only a remark, made once the car is written: dropped points leave the exit status at 0.
    if (sans_mesure)
        dire(c.entree, points_sans_mesure(sans_mesure));
    if (dans_les_donnees)
        std::fprintf(stderr, "écrit dans %s\n", lisible(c.sortie).c_str());
    return 0;
}
