// Object File Format: "OFF" (or COFF, NOFF, STOFF...), the counts, one vertex a line, then one
// face a line as its size and its indices; what follows on a line (colours, normals) is skipped,
// and "#" starts a comment. An OFF of vertices without faces is a point cloud.
#include "erreur.h"
#include "flux.h"
#include "lecteurs.h"
#include "triangulation.h"

#include <algorithm>
#include <limits>

namespace {

// The next line holding something other than blanks and a comment.
bool ligne_utile(flux_fichier &f, std::string_view &l) {
    while (f.ligne(l)) {
        l = sans_blancs(l.substr(0, l.find('#')));
        if (!l.empty())
            return true;
    }
    return false;
}

std::uint64_t compte(std::string_view mot, const std::string &ici) {
    std::int64_t n;
    if (!en_entier(mot, n) || n < 0)
        throw erreur_conversion(ici + "nombres de sommets et de faces illisibles");
    return std::uint64_t(n);
}

} // namespace

objet_lu lire_off(const std::string &chemin, const suivi &avance) {
    flux_fichier f(chemin, avance);
    std::string_view l;
    if (!ligne_utile(f, l))
        throw erreur_conversion("aucun point");
    std::string_view reste = l;
    std::string_view mot = mot_suivant(reste);
    if (mot.size() >= 3 && mot.substr(mot.size() - 3) == "OFF") {
        if (mot.find('4') != std::string_view::npos || mot.find('n') != std::string_view::npos)
            throw erreur_conversion("OFF d'une dimension autre que 3 non pris en charge");
        std::string_view d = reste;
        if (mot_suivant(d) == "BINARY")
            throw erreur_conversion("OFF binaire non pris en charge");
        if (sans_blancs(reste).empty() && !ligne_utile(f, reste))
            throw erreur_conversion("fichier tronqué : nombres de sommets et de faces absents");
    } else {
        reste = l; // the keyword is optional
    }
    std::string ici = a_la_ligne(f.numero_ligne());
    std::uint64_t ns = compte(mot_suivant(reste), ici), nf = compte(mot_suivant(reste), ici);
    if (ns > std::numeric_limits<std::uint32_t>::max())
        throw erreur_conversion(ici + "plus de 4294967295 sommets annoncés");

    objet_lu objet;
    // Points and no faces: a point cloud, as a PLY without faces is.
    objet.maillage = nf > 0;
    // A vertex line takes at least 6 bytes ("0 0 0\n"), a face line 8 ("3 0 1 2\n"); beyond
    // a million, the arrays grow with what is really read.
    objet.sommets.reserve(std::size_t(std::min({ns, f.restants() / 6, plafond_reserve})));
    for (std::uint64_t i = 0; i < ns; ++i) {
        if (!ligne_utile(f, l))
            throw erreur_conversion("fichier tronqué : " + std::to_string(i) + " sommets sur " +
                                    std::to_string(ns) + " annoncés");
        double c[3];
        for (double &v : c)
            if (!en_reel(mot_suivant(l), v))
                throw erreur_conversion(a_la_ligne(f.numero_ligne()) + "sommet illisible");
        ajouter_sommet(objet, c[0], c[1], c[2]);
    }
    objet.faces.reserve(std::size_t(std::min({nf, f.restants() / 8, plafond_reserve})));
    std::vector<std::uint32_t> polygone;
    for (std::uint64_t k = 0; k < nf; ++k) {
        if (!ligne_utile(f, l))
            throw erreur_conversion("fichier tronqué : " + std::to_string(k) + " faces sur " +
                                    std::to_string(nf) + " annoncées");
        ici = a_la_ligne(f.numero_ligne());
        std::int64_t taille;
        if (!en_entier(mot_suivant(l), taille))
            throw erreur_conversion(ici + "face illisible");
        if (taille < 3)
            throw erreur_conversion(ici + "face de moins de trois sommets");
        polygone.clear();
        for (std::int64_t j = 0; j < taille; ++j) {
            std::int64_t i;
            std::string_view coin = mot_suivant(l);
            if (coin.empty())
                throw erreur_conversion(ici + "face de " + std::to_string(taille) +
                                        " sommets annoncés, " + std::to_string(j) + " donnés");
            if (!en_entier(coin, i))
                throw erreur_conversion(ici + "indice de sommet illisible (« " + std::string(coin) +
                                        " »)");
            if (i < 0)
                throw erreur_conversion(ici + "indice de sommet négatif (" + std::to_string(i) +
                                        ")");
            if (std::uint64_t(i) >= ns)
                throw erreur_conversion(ici + sommet_absent(k + 1, std::uint64_t(i) + 1));
            polygone.push_back(std::uint32_t(i));
        }
        trianguler(objet.sommets, polygone.data(), polygone.size(), objet.faces);
    }
    return objet;
}
