// XYZ and its variants (XYZN, XYZRGB) and PTS: text, one point a line, x y z first, the values
// separated by spaces, tabs, commas or semicolons; the columns after z (normals, colours,
// intensity) are read past. A first line of column names is skipped, lines starting with # or //
// are comments. A PTS file holds one or more blocks, each after a line giving its count; the
// count may be missing.
#include "erreur.h"
#include "lecture_nuages.h"
#include "lignes_nuage.h"

namespace {

bool separateur(char c) {
    return c == ' ' || c == '\t' || c == ',' || c == ';' || c == '\r' || c == '\f' || c == '\v';
}

const char *passer_separateurs(const char *p, const char *fin) {
    while (p < fin && separateur(*p))
        ++p;
    return p;
}

std::string mot_a(const char *p, const char *fin) {
    const char *q = p;
    while (q < fin && !separateur(*q))
        ++q;
    std::string mot(p, q);
    return mot.size() > 40 ? mot.substr(0, 40) + "…" : mot;
}

// The first three values of a line: how many there are (3 at most), or -1 when the first word
// is no number. Throws on a later one of the three that is no number.
int valeurs(std::string_view ligne, double v[3]) {
    const char *p = ligne.data(), *fin = p + ligne.size();
    int n = 0;
    for (p = passer_separateurs(p, fin); p < fin && n < 3; p = passer_separateurs(p, fin)) {
        const char *apres = nombre_au_debut(p, fin, v[n]);
        if (apres == nullptr || (apres < fin && !separateur(*apres))) {
            if (n == 0)
                return -1;
            throw erreur_conversion("nombre illisible (« " + mot_a(p, fin) + " »)");
        }
        ++n;
        p = apres;
    }
    return n;
}

bool commentaire(std::string_view ligne) {
    const char *p = passer_separateurs(ligne.data(), ligne.data() + ligne.size());
    std::string_view reste(p, std::size_t(ligne.data() + ligne.size() - p));
    return reste.empty() || reste[0] == '#' || reste.rfind("//", 0) == 0;
}

sorte_ligne ligne_xyz(std::string_view ligne, bool premiere, double v[3], bool pts) {
    int n = valeurs(ligne, v);
    if (n == 0)
        return sorte_ligne::ligne_vide;
    if (n < 0) {
        if (commentaire(ligne))
            return sorte_ligne::ligne_vide;
        // The column names some programs write first.
        if (premiere)
            return sorte_ligne::ligne_autre;
        const char *p = passer_separateurs(ligne.data(), ligne.data() + ligne.size());
        throw erreur_conversion("nombre illisible (« " + mot_a(p, ligne.data() + ligne.size()) +
                                " »)");
    }
    // A PTS block's count: one whole number alone on its line.
    if (pts && n == 1 && v[0] >= 0 && v[0] == std::floor(v[0]) && v[0] < 1e18)
        return sorte_ligne::ligne_autre;
    if (n < 3)
        throw erreur_conversion(n == 1 ? "une seule valeur, il faut x, y et z"
                                       : "deux valeurs, il faut x, y et z");
    return sorte_ligne::ligne_point;
}

objet_lu lire_texte(const std::string &chemin, const suivi &avance, bool pts) {
    objet_lu objet;
    lire_lignes_de_points(
        chemin, 0, 1,
        [pts](std::string_view l, bool premiere, double v[3]) {
            return ligne_xyz(l, premiere, v, pts);
        },
        objet, avance);
    return objet;
}

} // namespace

objet_lu lire_xyz(const std::string &chemin, const suivi &avance) {
    return lire_texte(chemin, avance, false);
}

objet_lu lire_pts(const std::string &chemin, const suivi &avance) {
    return lire_texte(chemin, avance, true);
}
