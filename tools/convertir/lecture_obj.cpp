// Wavefront OBJ: the "v" and "f" statements; the rest (normals, texture coordinates, groups,
// materials, lines) is skipped.
#include "erreur.h"
#include "flux.h"
#include "lecteurs.h"

#include <limits>

objet_lu lire_obj(const std::string &chemin, const suivi &avance) {
    flux_fichier f(chemin, avance);
    objet_lu objet;
    objet.maillage = true;
    // Faces may name vertices defined further down: the polygons are kept until the end.
    std::vector<std::uint32_t> indices;
    std::vector<std::uint64_t> fins; // the end of each polygon in `indices`
    std::string suite;               // a statement continued by a final backslash
    std::string_view l;
    while (f.ligne(l)) {
        if (!l.empty() && l.back() == '\\') {
            suite.append(l.substr(0, l.size() - 1)).push_back(' ');
            continue;
        }
        if (!suite.empty()) {
            suite.append(l);
            l = suite;
        }
        std::string_view reste = l;
        std::string_view mot = mot_suivant(reste);
        std::string ici = a_la_ligne(f.numero_ligne());
        if (mot == "v") {
            double c[3];
            for (double &v : c)
                if (!en_reel(mot_suivant(reste), v))
                    throw erreur_conversion(ici + "sommet illisible");
            ajouter_sommet(objet, c[0], c[1], c[2]);
        } else if (mot == "f" || mot == "fo") {
            std::size_t debut = indices.size();
            for (std::string_view coin = mot_suivant(reste); !coin.empty();
                 coin = mot_suivant(reste)) {
                // "v", "v/vt", "v//vn" or "v/vt/vn": the first number is the vertex.
                std::string_view numero = coin.substr(0, coin.find('/'));
                std::int64_t i;
                if (!en_entier(numero, i) || i == 0)
                    throw erreur_conversion(ici + "indice de sommet illisible (« " +
                                            std::string(coin) + " »)");
                // A negative index counts back from the last vertex defined so far (compared
                // without negating it: -INT64_MIN does not exist).
                std::int64_t n = std::int64_t(objet.sommets.size());
                if (i < 0 && i < -n)
                    throw erreur_conversion(ici + "la face " + std::to_string(fins.size() + 1) +
                                            " désigne le sommet " + std::to_string(i) + " sur " +
                                            std::to_string(n) + " définis avant elle");
                std::int64_t zero = i < 0 ? n + i : i - 1;
                if (zero > std::int64_t(std::numeric_limits<std::uint32_t>::max()))
                    throw erreur_conversion(
                        ici + sommet_absent(fins.size() + 1, std::uint64_t(zero) + 1));
                indices.push_back(std::uint32_t(zero));
            }
            if (indices.size() - debut < 3)
                throw erreur_conversion(ici + "face de moins de trois sommets");
            fins.push_back(indices.size());
        }
        suite.clear();
    }

    trianguler_polygones(objet, indices, fins);
    return objet;
}
