#pragma once
// A text cloud's lines turned into points on every allowed core: the file is read in blocks of
// whole lines, each cut into runs that threads parse apart, and the runs are joined in the
// file's order, so that the points, the count of points without a return and the first error
// are those a one-line-at-a-time reading gives, whatever the number of threads.
#include "decimal.h"
#include "erreur.h"
#include "fils.h"
#include "flux.h"
#include "geometrie.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// What a format makes of one line: ligne_point after filling v; ligne_vide for a blank line or
// a comment; ligne_autre for a line that holds no point but ends the start of the data (a header
// of column names, a count). Throws erreur_conversion, without the line number, for a line it
// refuses. `premiere` is true until the first line that is neither blank nor a comment.
//   sorte_ligne interpreter(std::string_view ligne, bool premiere, double v[3]);
enum class sorte_ligne { ligne_vide, ligne_point, ligne_autre };

// Parses one number at the start of `texte`, up to `fin`; the number's end, or nullptr when the
// text there is no number. Independent of the locale; a leading '+' is taken.
inline const char *nombre_au_debut(const char *texte, const char *fin, double &v) {
    const char *p = texte;
    if (p < fin && *p == '+')
        ++p;
    auto [apres, erreur] = lire_decimal(p, fin, v);
    if (erreur == std::errc::result_out_of_range) {
        // Beyond a double or below its smallest: strtod's infinity (refused as a coordinate
        // that is not finite) or its nearest tiny value.
        std::string copie(p, apres);
        v = std::strtod(copie.c_str(), nullptr);
        return apres;
    }
    return erreur == std::errc() ? apres : nullptr;
}

namespace lignes_nuage_detail {

struct part_lue {
    std::vector<point> points;
    std::size_t sans_mesure = 0;
    std::uint64_t lignes = 0, points_vus = 0; // lines and points (NaN ones too) of the run
    bool faute = false;
    std::uint64_t ligne_fautive = 0; // within the run, from 1
    bool non_finie = false;          // the fault is a coordinate that is not finite
    std::string message;
};

template <class Interpreter>
void lire_part(std::string_view texte, bool debut_du_fichier, const Interpreter &interpreter,
               part_lue &r) {
    r.points.reserve(texte.size() / 24 + 1);
    const char *p = texte.data(), *fin = p + texte.size();
    bool premiere = debut_du_fichier;
    while (p < fin) {
        const char *nl = static_cast<const char *>(std::memchr(p, '\n', std::size_t(fin - p)));
        const char *fin_ligne = nl != nullptr ? nl : fin;
        ++r.lignes;
        std::string_view ligne(p, std::size_t(fin_ligne - p));
        p = nl != nullptr ? nl + 1 : fin;
        // A text format never holds a NUL byte: a binary or sparse file is refused at once.
        if (std::memchr(ligne.data(), '\0', ligne.size()) != nullptr) {
            r.faute = true;
            r.ligne_fautive = r.lignes;
            r.message = "octet nul : ce n'est pas un texte";
            return;
        }
        double v[3];
        sorte_ligne sorte;
        try {
            sorte = interpreter(ligne, premiere, v);
        } catch (const erreur_conversion &e) {
            r.faute = true;
            r.ligne_fautive = r.lignes;
            r.message = e.what();
            return;
        }
        if (sorte == sorte_ligne::ligne_vide)
            continue;
        premiere = false;
        if (sorte == sorte_ligne::ligne_autre)
            continue;
        ++r.points_vus;
        if (std::isnan(v[0]) || std::isnan(v[1]) || std::isnan(v[2])) {
            ++r.sans_mesure;
            continue;
        }
        if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2])) {
            r.faute = r.non_finie = true;
            r.ligne_fautive = r.lignes;
            return;
        }
        r.points.push_back({v[0], v[1], v[2]});
    }
}

} // namespace lignes_nuage_detail

// The points of the lines of `chemin` from byte `debut` on, whose first line is line
// `premiere_ligne` of the file, added to objet (the points without a return counted in
// objet.sans_mesure). Returns how many points the lines gave, those without a return included.
// Throws erreur_conversion: "ligne N : " and the format's reason, or the point that is not finite.
template <class Interpreter>
std::uint64_t lire_lignes_de_points(const std::string &chemin, std::uint64_t debut,
                                    std::uint64_t premiere_ligne, const Interpreter &interpreter,
                                    objet_lu &objet, const suivi &avance) {
    using lignes_nuage_detail::part_lue;
    blocs_de_lignes blocs(chemin, debut, avance);
    const unsigned fils = nombre_de_fils();
    std::uint64_t ligne = premiere_ligne, vus = 0;
    bool debut_du_fichier = true;
    std::string_view texte;
    // Kept from block to block, so that the runs' points land in memory already touched.
    std::vector<part_lue> parts;
    while (blocs.bloc(texte, ligne)) {
        std::vector<std::string_view> runs =
            couper_aux_lignes(texte, texte.size() < (1u << 20) ? 1 : fils);
        parts.resize(runs.size());
        for (part_lue &r : parts) {
            std::vector<point> garde = std::move(r.points);
            garde.clear();
            r = part_lue();
            r.points = std::move(garde);
        }
        en_parallele(unsigned(runs.size()), [&](unsigned k) {
            lignes_nuage_detail::lire_part(runs[k], debut_du_fichier && k == 0, interpreter,
                                           parts[k]);
        });
        if (objet.sommets.capacity() == 0 && blocs.taille() > debut) {
            // The first block's density foretells the whole file's: reserved once, the points
            // are never copied by the vector's growth (nor held twice while it grows).
            std::size_t n = 0;
            for (const part_lue &r : parts)
                n += r.points.size();
            double par_octet = double(n) / double(texte.size());
            objet.sommets.reserve(std::size_t(double(blocs.taille() - debut) * par_octet * 1.02) +
                                  16);
        }
        for (part_lue &r : parts) {
            if (r.faute && r.non_finie)
                throw erreur_conversion("coordonnée non finie au point " +
                                        std::to_string(vus + r.points_vus));
            if (r.faute)
                throw erreur_conversion(a_la_ligne(ligne + r.ligne_fautive - 1) + r.message);
            if (debut_du_fichier && r.points_vus > 0)
                debut_du_fichier = false;
            objet.sommets.insert(objet.sommets.end(), r.points.begin(), r.points.end());
            objet.sans_mesure += r.sans_mesure;
            vus += r.points_vus;
            ligne += r.lignes;
        }
        // Only the very first line can be a header: past the first block's first run, no line
        // is the first any more.
        debut_du_fichier = false;
    }
    return vus;
}
