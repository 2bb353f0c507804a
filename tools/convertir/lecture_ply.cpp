// PLY, text or binary of either byte order: the x, y, z of the "vertex" element and the index
// lists of the "face" element; every other element and property is read past. A PLY without
// faces is a point cloud.
#include "enregistrements.h"
#include "erreur.h"
#include "flux.h"
#include "lecteurs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

enum class type_ply { i8, u8, i16, u16, i32, u32, f32, f64 };

bool type_de(std::string_view nom, type_ply &t) {
    struct nom_type {
        const char *nom;
        type_ply t;
    };
    static const nom_type noms[] = {
        {"char", type_ply::i8},    {"int8", type_ply::i8},     {"uchar", type_ply::u8},
        {"uint8", type_ply::u8},   {"short", type_ply::i16},   {"int16", type_ply::i16},
        {"ushort", type_ply::u16}, {"uint16", type_ply::u16},  {"int", type_ply::i32},
        {"int32", type_ply::i32},  {"uint", type_ply::u32},    {"uint32", type_ply::u32},
        {"float", type_ply::f32},  {"float32", type_ply::f32}, {"double", type_ply::f64},
        {"float64", type_ply::f64}};
    for (const nom_type &n : noms)
        if (nom == n.nom) {
            t = n.t;
            return true;
        }
    return false;
}

std::size_t taille_de(type_ply t) {
    switch (t) {
    case type_ply::i8:
    case type_ply::u8:
        return 1;
    case type_ply::i16:
    case type_ply::u16:
        return 2;
    case type_ply::f64:
        return 8;
    default:
        return 4;
    }
}

struct propriete {
    std::string nom;
    type_ply type = type_ply::f32, type_compte = type_ply::u8;
    bool liste = false;
};

struct element {
    std::string nom;
    std::uint64_t nombre = 0;
    std::vector<propriete> proprietes;
};

std::string illisible(const std::string &raison) {
    return "illisible au format PLY (" + raison + ")";
}

// One binary value, of either byte order.
double decoder(const unsigned char *octets, type_ply t, bool gros_boutiste) {
    unsigned char o[8];
    std::size_t n = taille_de(t);
    std::memcpy(o, octets, n);
    if (gros_boutiste)
        std::reverse(o, o + n);
    switch (t) {
    case type_ply::i8:
        return double(std::int8_t(o[0]));
    case type_ply::u8:
        return o[0];
    case type_ply::i16: {
        std::int16_t v;
        std::memcpy(&v, o, 2);
        return v;
    }
    case type_ply::u16: {
        std::uint16_t v;
        std::memcpy(&v, o, 2);
        return v;
    }
    case type_ply::i32: {
        std::int32_t v;
        std::memcpy(&v, o, 4);
        return v;
    }
    case type_ply::u32: {
        std::uint32_t v;
        std::memcpy(&v, o, 4);
        return v;
    }
    case type_ply::f32: {
        float v;
        std::memcpy(&v, o, 4);
        return v;
    }
    default: {
        double v;
        std::memcpy(&v, o, 8);
        return v;
    }
    }
}

// The values of the body, one at a time, in the file's encoding.
class corps {
  public:
    corps(flux_fichier &f, int codage) : f(f), codage(codage) {}

    double valeur(type_ply t) {
        if (codage == 0) {
            std::string_view m = jeton();
            double v;
            if (!en_reel(m, v))
                throw erreur_conversion(illisible(a_la_ligne(f.numero_ligne()) +
                                                  "nombre illisible (« " + std::string(m) + " »)"));
            return v;
        }
        unsigned char o[8];
        std::size_t n = taille_de(t);
        if (f.lire(o, n) != n)
            throw erreur_conversion(illisible("fichier tronqué"));
        return decoder(o, t, codage == 2);
    }

    // A list's length or an index: a whole number, whatever type the header gave it.
    std::int64_t entier(type_ply t) {
        double v = valeur(t);
        if (!(v >= -9.2e18 && v <= 9.2e18) || v != std::floor(v))
            throw erreur_conversion(illisible("entier attendu"));
        return std::int64_t(v);
    }

    std::uint64_t restants() const { return f.restants(); }

  private:
    std::string_view jeton() {
        for (;;) {
            std::string_view m = mot_suivant(ligne);
            if (!m.empty())
                return m;
            if (!f.ligne(ligne))
                throw erreur_conversion(illisible("fichier tronqué"));
        }
    }

    flux_fichier &f;
    int codage; // 0 text, 1 little-endian, 2 big-endian
    std::string_view ligne;
};

// Where the vertices go: a cloud's (a file without faces) into objet.nuage, a mesh's into
// objet.sommets. A vertex that is not finite is refused, NaN included: PLY has no mark of a
// scan's missing return.
struct destination {
    objet_lu &objet;
    bool nuage;

    void operator()(double x, double y, double z) const {
        if (!(std::isfinite(x) && std::isfinite(y) && std::isfinite(z)))
            throw erreur_conversion(
                "coordonnée non finie au point " +
                std::to_string((nuage ? objet.nuage.size() : objet.sommets.size()) + 1));
        if (nuage)
            objet.nuage.ajouter(x, y, z);
        else
            objet.sommets.push_back({x, y, z});
    }
    void reserve(std::size_t n) const {
        if (nuage)
            objet.nuage.reserve(n);
        else
            objet.sommets.reserve(n);
    }
};

// Whether a coordinate of this type is a float exactly: a cloud of them keeps zero as its
// origin, and its points as they are.
bool exact_en_float(type_ply t) {
    return t == type_ply::f32 || t == type_ply::i8 || t == type_ply::u8 || t == type_ply::i16 ||
           t == type_ply::u16;
}

// x, y and z of one record decoded by a loop made for their type: the common float and double
// records of this machine's byte order never go through the switch of every value. A cloud's
// are decoded on every core; a block holding a point that is not finite, one by one, which
// refuses it.
template <class Decoder>
void ajouter_enregistrements(const unsigned char *bloc, std::size_t k, std::size_t taille,
                             const std::size_t decalage[3], Decoder decoder,
                             const destination &garder) {
    if (garder.nuage &&
        enregistrements_en_parallele(bloc, k, taille, decalage, decoder, garder.objet.nuage))
        return;
    for (std::size_t j = 0; j < k; ++j) {
        const unsigned char *r = bloc + j * taille;
        garder(decoder(r + decalage[0]), decoder(r + decalage[1]), decoder(r + decalage[2]));
    }
}

bool petit_boutiste() {
    const std::uint16_t un = 1;
    unsigned char o;
    std::memcpy(&o, &un, 1);
    return o == 1;
}

// Binary vertices of fixed size, read by large blocks of records: the common layout of large
// clouds. The room for them is made once when the file's bytes can hold the count announced.
void sommets_binaires(flux_fichier &f, const element &e, const std::array<int, 3> &xyz,
                      bool gros_boutiste, const destination &garder) {
    std::size_t taille = 0, decalage[3] = {0, 0, 0};
    for (std::size_t k = 0; k < e.proprietes.size(); ++k) {
        for (int c = 0; c < 3; ++c)
            if (int(k) == xyz[std::size_t(c)])
                decalage[c] = taille;
        taille += taille_de(e.proprietes[k].type);
    }
    const type_ply t[3] = {e.proprietes[std::size_t(xyz[0])].type,
                           e.proprietes[std::size_t(xyz[1])].type,
                           e.proprietes[std::size_t(xyz[2])].type};
    if (e.nombre <= f.restants() / taille)
        garder.reserve(std::size_t(e.nombre));
    const bool natif = gros_boutiste != petit_boutiste() && t[0] == t[1] && t[1] == t[2];
    const std::uint64_t par_bloc = std::max<std::uint64_t>(1, (std::uint64_t(4) << 20) / taille);
    std::vector<unsigned char> bloc(std::size_t(par_bloc) * taille);
    for (std::uint64_t i = 0; i < e.nombre; i += par_bloc) {
        std::size_t k = std::size_t(std::min(par_bloc, e.nombre - i));
        if (f.lire(bloc.data(), k * taille) != k * taille)
            throw erreur_conversion(illisible("fichier tronqué"));
        if (natif && t[0] == type_ply::f32)
            ajouter_enregistrements(
                bloc.data(), k, taille, decalage,
                [](const unsigned char *o) {
                    float v;
                    std::memcpy(&v, o, 4);
                    return double(v);
                },
                garder);
        else if (natif && t[0] == type_ply::f64)
            ajouter_enregistrements(
                bloc.data(), k, taille, decalage,
                [](const unsigned char *o) {
                    double v;
                    std::memcpy(&v, o, 8);
                    return v;
                },
                garder);
        else
            for (std::size_t j = 0; j < k; ++j) {
                const unsigned char *r = bloc.data() + j * taille;
                garder(decoder(r + decalage[0], t[0], gros_boutiste),
                       decoder(r + decalage[1], t[1], gros_boutiste),
                       decoder(r + decalage[2], t[2], gros_boutiste));
            }
    }
}

} // namespace

objet_lu lire_ply(const std::string &chemin, const suivi &avance) {
    flux_fichier f(chemin, avance);
    std::string_view l;
    if (!f.ligne(l) || sans_blancs(l) != "ply")
        throw erreur_conversion(illisible("pas d'en-tête « ply »"));
    int codage = -1;
    std::vector<element> elements;
    for (;;) {
        if (!f.ligne(l))
            throw erreur_conversion(illisible("en-tête sans « end_header »"));
        std::string ici = a_la_ligne(f.numero_ligne());
        std::string_view reste = l;
        std::string_view mot = mot_suivant(reste);
        if (mot == "end_header")
            break;
        if (mot == "format") {
            std::string_view c = mot_suivant(reste);
            codage = c == "ascii"                  ? 0
                     : c == "binary_little_endian" ? 1
                     : c == "binary_big_endian"    ? 2
                                                   : -1;
            if (codage < 0)
                throw erreur_conversion(illisible(ici + "format inconnu"));
        } else if (mot == "element") {
            element e;
            e.nom = std::string(mot_suivant(reste));
            std::int64_t n;
            if (!en_entier(mot_suivant(reste), n) || n < 0)
                throw erreur_conversion(illisible(ici + "nombre d'éléments illisible"));
            e.nombre = std::uint64_t(n);
            elements.push_back(e);
        } else if (mot == "property") {
            if (elements.empty())
                throw erreur_conversion(illisible(ici + "propriété hors d'un élément"));
            propriete p;
            std::string_view t = mot_suivant(reste);
            bool lu = true;
            if (t == "list") {
                p.liste = true;
                lu = type_de(mot_suivant(reste), p.type_compte) &&
                     type_de(mot_suivant(reste), p.type);
            } else {
                lu = type_de(t, p.type);
            }
            p.nom = std::string(mot_suivant(reste));
            if (!lu || p.nom.empty())
                throw erreur_conversion(illisible(ici + "propriété illisible"));
            elements.back().proprietes.push_back(p);
        }
        // Any other line ("comment", "obj_info", or a bare note as some exporters write) says
        // nothing about the layout of the body.
    }
    if (codage < 0)
        throw erreur_conversion(illisible("en-tête sans format"));

    objet_lu objet;
    std::vector<std::uint32_t> indices;
    std::vector<std::uint64_t> fins;
    corps c(f, codage);
    bool sommets_vus = false;
    // Without faces announced, the vertices are a cloud's, and held as one.
    const destination garder{
        objet, std::none_of(elements.begin(), elements.end(),
                            [](const element &e) { return e.nom == "face" && e.nombre > 0; })};
    for (const element &e : elements) {
        if (e.proprietes.empty())
            continue; // takes no byte, however many it counts
        const bool sommets = e.nom == "vertex" && !sommets_vus, faces = e.nom == "face";
        int x = -1, y = -1, z = -1, liste = -1;
        for (std::size_t k = 0; k < e.proprietes.size(); ++k) {
            const propriete &p = e.proprietes[k];
            if (sommets && !p.liste) {
                x = p.nom == "x" ? int(k) : x;
                y = p.nom == "y" ? int(k) : y;
                z = p.nom == "z" ? int(k) : z;
            }
            if (faces && p.liste && (p.nom == "vertex_indices" || p.nom == "vertex_index"))
                liste = int(k);
        }
        if (sommets) {
            sommets_vus = true;
            if (x < 0 || y < 0 || z < 0)
                throw erreur_conversion(illisible("sommets sans x, y et z"));
            if (e.nombre > std::numeric_limits<std::uint32_t>::max())
                throw erreur_conversion(illisible("plus de 4294967295 sommets annoncés"));
            garder.reserve(std::size_t(std::min({e.nombre, c.restants() / 3, plafond_reserve})));
            if (exact_en_float(e.proprietes[std::size_t(x)].type) &&
                exact_en_float(e.proprietes[std::size_t(y)].type) &&
                exact_en_float(e.proprietes[std::size_t(z)].type))
                objet.nuage.origine_nulle();
        }
        if (sommets && codage != 0 &&
            std::none_of(e.proprietes.begin(), e.proprietes.end(),
                         [](const propriete &p) { return p.liste; })) {
            sommets_binaires(f, e, {x, y, z}, codage == 2, garder);
            continue;
        }
        double v[3] = {0, 0, 0};
        for (std::uint64_t i = 0; i < e.nombre; ++i) {
            for (std::size_t k = 0; k < e.proprietes.size(); ++k) {
                const propriete &p = e.proprietes[k];
                if (!p.liste) {
                    double valeur = c.valeur(p.type);
                    if (sommets && int(k) == x)
                        v[0] = valeur;
                    else if (sommets && int(k) == y)
                        v[1] = valeur;
                    else if (sommets && int(k) == z)
                        v[2] = valeur;
                    continue;
                }
                std::int64_t n = c.entier(p.type_compte);
                // A binary entry takes at least one byte: a length beyond what is left is a lie
                // (text lists grow only with the numbers really there).
                if (n < 0 || (codage != 0 && std::uint64_t(n) > c.restants()))
                    throw erreur_conversion(illisible(e.nom + " " + std::to_string(i + 1) +
                                                      " : liste de " + std::to_string(n) +
                                                      " entrées"));
                bool garde = int(k) == liste;
                if (garde && n < 3)
                    throw erreur_conversion(
                        illisible("face " + std::to_string(i + 1) + " de moins de trois sommets"));
                for (std::int64_t j = 0; j < n; ++j) {
                    std::int64_t s = c.entier(p.type);
                    if (!garde)
                        continue;
                    if (s < 0)
                        throw erreur_conversion("face " + std::to_string(fins.size() + 1) +
                                                " : indice de sommet négatif (" +
                                                std::to_string(s) + ")");
                    if (s > std::int64_t(std::numeric_limits<std::uint32_t>::max()))
                        throw erreur_conversion(
                            sommet_absent(fins.size() + 1, std::uint64_t(s) + 1));
                    indices.push_back(std::uint32_t(s));
                }
                if (garde)
                    fins.push_back(indices.size());
            }
            if (sommets)
                garder(v[0], v[1], v[2]);
        }
    }

    objet.maillage = !fins.empty();
    trianguler_polygones(objet, indices, fins);
    return objet;
}
