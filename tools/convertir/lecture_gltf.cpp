// glTF 2.0 and 1.0, text (.gltf) or binary (.glb). Every mesh is placed where the default
// scene's nodes put it: a node's matrix, or its translation, rotation and scale, composed down
// the hierarchy; a mesh used by two nodes comes out twice. Positions are floats, or integers
// that KHR_mesh_quantization allows (the nodes' transforms carry their scale); views that
// EXT_meshopt_compression compressed and primitives that KHR_draco_mesh_compression did are
// decoded first. Triangles, strips and fans are read; points and lines have no surface and are
// left. A file that requires any other extension is refused by its name.
#include "erreur.h"
#include "flux.h"
#include "lecteurs.h"
#include "lecture_gltf_decodage.h"
#include "lecture_gltf_json.h"
#include "lecture_gltf_tampons.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <sys/stat.h>

namespace gltf {

namespace {

const matrice4 identite{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

matrice4 produit(const matrice4 &a, const matrice4 &b) {
    matrice4 r{};
    for (int c = 0; c < 4; ++c)
        for (int l = 0; l < 4; ++l) {
            double s = 0;
            for (int k = 0; k < 4; ++k)
                s += a[std::size_t(k * 4 + l)] * b[std::size_t(c * 4 + k)];
            r[std::size_t(c * 4 + l)] = s;
        }
    return r;
}

std::size_t taille_composante(int type) {
    switch (type) {
    case octet_signe:
    case octet:
        return 1;
    case court_signe:
    case court:
        return 2;
    case entier:
    case flottant:
        return 4;
    default:
        return 0;
    }
}

// The bytes of an accessor's elements, checked to lie inside its view and buffer.
struct donnees {
    const unsigned char *debut = nullptr;
    std::size_t pas = 0, nombre = 0;
};

} // namespace

const unsigned char *octets_de(const modele &m, int t, std::uint64_t debut, std::uint64_t longueur,
                               const std::string &ici) {
    if (t < 0 || std::size_t(t) >= m.tampons.size())
        throw erreur_conversion(ici + "tampon " + std::to_string(t) + " absent");
    const tampon &b = m.tampons[std::size_t(t)];
    if (!b.present)
        throw erreur_conversion(ici + "tampon " + std::to_string(t) + " absent du fichier");
    if (debut > b.taille || longueur > b.taille - debut)
        throw erreur_conversion(ici + "déborde de son tampon");
    return b.octets() + debut;
}

namespace {

donnees acces(const modele &m, int numero, std::size_t taille_element, const char *role) {
    std::string ici = std::string(role) + " (accesseur " + std::to_string(numero) + ") : ";
    if (numero < 0 || std::size_t(numero) >= m.accesseurs.size())
        throw erreur_conversion(std::string(role) + " : accesseur " + std::to_string(numero) +
                                " absent");
    const accesseur &a = m.accesseurs[std::size_t(numero)];
    if (a.creux)
        throw erreur_conversion(ici + "accesseur creux non pris en charge");
    if (a.vue < 0 || std::size_t(a.vue) >= m.vues.size())
        throw erreur_conversion(ici + "sans données");
    const vue &v = m.vues[std::size_t(a.vue)];
    const unsigned char *octets = octets_de(m, v.tampon, v.debut, v.longueur, ici);
    donnees d;
    d.nombre =
        std::size_t(std::min<std::uint64_t>(a.nombre, std::numeric_limits<std::size_t>::max()));
    d.pas = std::size_t(a.pas != 0 ? a.pas : v.pas != 0 ? v.pas : taille_element);
    if (d.pas < taille_element)
        throw erreur_conversion(ici + "pas plus petit qu'un élément");
    // Every size below is checked before it is added, so that no sum wraps around.
    const std::size_t limite = std::numeric_limits<std::size_t>::max() / 4;
    bool dedans = a.decalage <= v.longueur && d.nombre <= limite / d.pas;
    if (dedans && d.nombre > 0)
        dedans = (d.nombre - 1) * d.pas + taille_element <= v.longueur - a.decalage;
    if (!dedans)
        throw erreur_conversion(ici + "déborde de son tampon");
    d.debut = octets + a.decalage;
    return d;
}

// One coordinate of a position: a float, or an integer that KHR_mesh_quantization allows,
// normalized to [-1, 1] or [0, 1] when the accessor says so.
double coordonnee(const unsigned char *o, int type, bool normalise) {
    switch (type) {
    case octet_signe: {
        double v = static_cast<signed char>(o[0]);
        return normalise ? std::max(v / 127, -1.0) : v;
    }
    case octet:
        return normalise ? o[0] / 255.0 : o[0];
    case court_signe: {
        double v = std::int16_t(std::uint16_t(o[0] | o[1] << 8));
        return normalise ? std::max(v / 32767, -1.0) : v;
    }
    case court: {
        double v = std::uint16_t(o[0] | o[1] << 8);
        return normalise ? v / 65535 : v;
    }
    default: {
        float v;
        std::memcpy(&v, o, sizeof v); // glTF is little-endian, as are the machines this runs on
        return v;
    }
    }
}

std::uint32_t indice(const unsigned char *o, int type) {
    switch (type) {
    case octet:
        return o[0];
    case court:
        return std::uint32_t(o[0]) | std::uint32_t(o[1]) << 8;
    default:
        return std::uint32_t(o[0]) | std::uint32_t(o[1]) << 8 | std::uint32_t(o[2]) << 16 |
               std::uint32_t(o[3]) << 24;
    }
}

class assemblage {
  public:
    assemblage(const modele &m, std::uint64_t plafond) : m(m), plafond(plafond) {}

    void primitive(const gltf::primitive &p, const matrice4 &monde, std::size_t maillage) {
        const int mode = p.mode;
        if (mode != 4 && mode != 5 && mode != 6) // triangles, strip, fan
            return;
        std::string ici = "maillage " + std::to_string(maillage) + " : ";
        if (p.position < 0)
            throw erreur_conversion(ici + "primitive sans positions");
        if (std::size_t(p.position) >= m.accesseurs.size())
            throw erreur_conversion("positions : accesseur " + std::to_string(p.position) +
                                    " absent");
        const accesseur &a = m.accesseurs[std::size_t(p.position)];
        const int type = a.type_composante;
        const bool permis = type == flottant || type == octet_signe || type == octet ||
                            type == court_signe || type == court;
        if (!permis || a.composantes != 3)
            throw erreur_conversion(ici + "positions autres que trois nombres (flottants, ou "
                                          "entiers de 8 ou 16 bits)");
        const std::size_t taille = taille_composante(type);
        donnees sommets = acces(m, p.position, 3 * taille, "positions");

        std::vector<std::uint32_t> ordre;
        if (p.indices >= 0) {
            if (std::size_t(p.indices) >= m.accesseurs.size())
                throw erreur_conversion(ici + "accesseur d'indices " + std::to_string(p.indices) +
                                        " absent");
            const accesseur &ai = m.accesseurs[std::size_t(p.indices)];
            const bool entiers = ai.type_composante == octet || ai.type_composante == court ||
                                 ai.type_composante == entier;
            if (!entiers || ai.composantes != 1)
                throw erreur_conversion(ici + "indices autres que des entiers non signés");
            donnees d = acces(m, p.indices, taille_composante(ai.type_composante), "indices");
            if (d.nombre > plafond / 4)
                throw erreur_conversion(ici + "trop d'indices");
            ordre.reserve(d.nombre);
            for (std::size_t k = 0; k < d.nombre; ++k) {
                std::uint32_t i = indice(d.debut + k * d.pas, ai.type_composante);
                if (i >= sommets.nombre)
                    throw erreur_conversion(ici + sommet_absent(k / 3 + 1, std::uint64_t(i) + 1));
                ordre.push_back(i);
            }
        } else {
            if (sommets.nombre > std::numeric_limits<std::uint32_t>::max())
                throw erreur_conversion(ici + "trop de sommets");
            if (sommets.nombre > plafond / 4)
                throw erreur_conversion(ici + "trop de sommets");
            for (std::size_t k = 0; k < sommets.nombre; ++k)
                ordre.push_back(std::uint32_t(k));
        }

        std::uint64_t triangles = ordre.size() < 3 ? 0
                                  : mode == 4      ? ordre.size() / 3
                                                   : ordre.size() - 2;
        utilises += 24 * std::uint64_t(sommets.nombre) + 12 * triangles;
        if (utilises > plafond)
            throw erreur_conversion("scène trop grande une fois ses instances placées (plus de " +
                                    std::to_string(plafond >> 20) + " Mio)");
        if (objet.sommets.size() + sommets.nombre > std::numeric_limits<std::uint32_t>::max())
            throw erreur_conversion("plus de 4294967295 sommets une fois les instances placées");

        const std::uint32_t base = std::uint32_t(objet.sommets.size());
        for (std::size_t k = 0; k < sommets.nombre; ++k) {
            const unsigned char *o = sommets.debut + k * sommets.pas;
            double x = coordonnee(o, type, a.normalise),
                   y = coordonnee(o + taille, type, a.normalise),
                   z = coordonnee(o + 2 * taille, type, a.normalise);
            if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
                throw erreur_conversion("coordonnée non finie au point " +
                                        std::to_string(objet.sommets.size() + 1));
            ajouter_sommet(objet, monde[0] * x + monde[4] * y + monde[8] * z + monde[12],
                           monde[1] * x + monde[5] * y + monde[9] * z + monde[13],
                           monde[2] * x + monde[6] * y + monde[10] * z + monde[14]);
        }
        for (std::uint64_t t = 0; t < triangles; ++t) {
            std::uint32_t a0, b0, c0;
            if (mode == 4) {
                a0 = ordre[3 * t], b0 = ordre[3 * t + 1], c0 = ordre[3 * t + 2];
            } else if (mode == 5) {
                // Every other triangle of a strip turns the other way.
                a0 = ordre[t + (t % 2)], b0 = ordre[t + 1 - (t % 2)], c0 = ordre[t + 2];
            } else {
                a0 = ordre[0], b0 = ordre[t + 1], c0 = ordre[t + 2];
            }
            objet.faces.push_back({base + a0, base + b0, base + c0});
        }
    }

    // Walks the scene's node trees; a node met twice means the nodes do not form trees.
    void scene(const std::vector<int> &racines) {
        std::vector<bool> vu(m.noeuds.size(), false);
        std::vector<std::pair<int, matrice4>> pile;
        for (auto r = racines.rbegin(); r != racines.rend(); ++r)
            pile.push_back({*r, identite});
        while (!pile.empty()) {
            auto [n, parent] = pile.back();
            pile.pop_back();
            if (n < 0 || std::size_t(n) >= m.noeuds.size())
                throw erreur_conversion(du_noeud(n) + "absent");
            if (vu[std::size_t(n)])
                throw erreur_conversion(du_noeud(n) +
                                        "atteint deux fois : les nœuds ne forment pas un arbre");
            vu[std::size_t(n)] = true;
            const noeud &nd = m.noeuds[std::size_t(n)];
            matrice4 monde = produit(parent, nd.transformation);
            for (int maillage : nd.maillages) {
                if (maillage < 0 || std::size_t(maillage) >= m.maillages.size())
                    throw erreur_conversion(du_noeud(n) + "maillage " + std::to_string(maillage) +
                                            " absent");
                for (const gltf::primitive &p : m.maillages[std::size_t(maillage)].primitives)
                    primitive(p, monde, std::size_t(maillage));
            }
            for (auto e = nd.enfants.rbegin(); e != nd.enfants.rend(); ++e)
                pile.push_back({*e, monde});
        }
    }

    objet_lu objet;

  private:
    const modele &m;
    std::uint64_t plafond, utilises = 0;
};

std::uint32_t entier_le(const unsigned char *o) {
    return std::uint32_t(o[0]) | std::uint32_t(o[1]) << 8 | std::uint32_t(o[2]) << 16 |
           std::uint32_t(o[3]) << 24;
}

// The file's bytes, read in blocks and checked on the way: a text glTF is JSON and a binary one
// starts with its JSON chunk, neither of which holds a NUL byte, so that a file of zeros or of
// random bytes is refused after its first block instead of being loaded whole.
std::vector<unsigned char> octets_gltf(const std::string &chemin, const suivi &avance,
                                       bool &binaire) {
    flux_fichier f(chemin, avance);
    if (f.taille() > std::numeric_limits<unsigned int>::max())
        throw erreur_conversion("fichier glTF de plus de 4 Gio");
    std::vector<unsigned char> octets(std::min<std::size_t>(std::size_t(f.taille()), 20));
    octets.resize(f.lire(octets.data(), octets.size()));
    binaire = octets.size() >= 4 && std::memcmp(octets.data(), "glTF", 4) == 0;
    std::size_t texte = octets.size(); // the bytes that must hold no NUL
    if (binaire) {
        // Version 2 names its JSON chunk "JSON"; version 1 (glTF 1.0's KHR_binary_glTF) gives
        // the content's format there, 0 for JSON, and some writers of it put a total length
        // past the file's end: the file's own end stands then.
        const std::uint32_t version = octets.size() < 20 ? 0 : entier_le(octets.data() + 4);
        const std::uint64_t annoncee = version == 0 ? 0 : entier_le(octets.data() + 8),
                            longueur = version == 1 ? std::min(annoncee, f.taille()) : annoncee;
        if ((version != 1 && version != 2) || longueur < 20 || longueur > f.taille() ||
            entier_le(octets.data() + 16) != (version == 2 ? 0x4E4F534Au : 0) ||
            entier_le(octets.data() + 12) > longueur - 20)
            throw erreur_conversion("illisible au format GLB (en-tête invalide)");
        texte = 20 + entier_le(octets.data() + 12);
    } else {
        std::size_t i = 0;
        while (i < octets.size() && (blanc(char(octets[i])) || octets[i] == '\n'))
            ++i;
        if (i < octets.size() && octets[i] != '{' && octets[i] != 0xEF) // 0xEF: a UTF-8 BOM
            throw erreur_conversion("illisible au format glTF (pas un objet JSON)");
        texte = std::size_t(f.taille());
    }
    std::size_t verifies = binaire ? 20 : 0;
    for (;;) {
        std::size_t fin = std::min(texte, octets.size());
        if (std::memchr(octets.data() + verifies, 0, fin - verifies) != nullptr)
            throw erreur_conversion(std::string("illisible au format ") +
                                    (binaire ? "GLB" : "glTF") + " (octet nul dans le JSON)");
        verifies = fin;
        std::size_t avant = octets.size();
        octets.resize(avant + (1 << 20));
        std::size_t n = f.lire(octets.data() + avant, 1 << 20);
        octets.resize(avant + n);
        if (n == 0)
            break;
    }
    return octets;
}

// The JSON of the file, and a GLB's BIN chunk.
struct document {
    json texte;
    bloc_binaire bin;
    std::uint32_t version_glb = 0; // 0 for a text file
};

document analyser(std::vector<unsigned char> octets, bool binaire) {
    auto fichier = std::make_shared<const std::vector<unsigned char>>(std::move(octets));
    const std::vector<unsigned char> &o = *fichier;
    std::size_t debut = 0, fin = o.size();
    document d;
    if (binaire) {
        // octets_gltf checked the header and that the JSON chunk lies in the file.
        std::size_t total = std::min<std::size_t>(entier_le(o.data() + 8), o.size());
        debut = 20;
        fin = 20 + entier_le(o.data() + 12);
        d.version_glb = entier_le(o.data() + 4);
        std::size_t suite = (fin + 3) & ~std::size_t(3); // chunks start on 4 bytes
        if (d.version_glb == 1) {
            d.bin = {fichier, fin, total - fin}; // the body, all that follows the content
        } else if (suite + 8 <= total && entier_le(o.data() + suite + 4) == 0x004E4942u) { // "BIN"
            std::size_t longueur = entier_le(o.data() + suite);
            if (longueur > total - suite - 8)
                throw erreur_conversion("illisible au format GLB (bloc BIN hors du fichier)");
            d.bin = {fichier, suite + 8, longueur};
        }
    }
    d.texte = json::parse(o.begin() + std::ptrdiff_t(debut), o.begin() + std::ptrdiff_t(fin),
                          nullptr, false);
    if (d.texte.is_discarded() || !d.texte.is_object())
        throw erreur_conversion(std::string("illisible au format ") + (binaire ? "GLB" : "glTF") +
                                " (JSON invalide)");
    if (!d.bin.stock)
        fichier.reset();
    return d;
}

} // namespace

} // namespace gltf

std::vector<std::string> fichiers_externes_gltf(const std::string &chemin) {
    std::vector<std::string> fichiers;
    struct stat modele;
    if (stat(chemin.c_str(), &modele) != 0)
        return fichiers;
    std::string dossier;
    try {
        dossier = gltf::dossier_reel(chemin);
    } catch (const erreur_conversion &) {
        return fichiers;
    }
    std::set<std::pair<dev_t, ino_t>> vus{{modele.st_dev, modele.st_ino}};
    for (const std::string &uri : gltf::uris_des_tampons(chemin)) {
        try {
            std::string nom = gltf::fichier_de_l_uri(uri, dossier);
            struct stat e;
            if (stat(nom.c_str(), &e) == 0 && S_ISREG(e.st_mode) &&
                vus.insert({e.st_dev, e.st_ino}).second)
                fichiers.push_back(nom);
        } catch (const erreur_conversion &) {
            // the reading refuses it, and opens nothing
        }
    }
    return fichiers;
}

objet_lu lire_gltf(const std::string &chemin, const suivi &avance) {
    using namespace gltf;
    bool binaire;
    std::vector<unsigned char> octets = octets_gltf(chemin, avance, binaire);
    std::uint64_t taille = octets.size();
    modele m;
    {
        document d = analyser(std::move(octets), binaire);
        std::string v = version(d.texte);
        // A GLB's container is of its glTF's version: 2 for 2.0, 1 for 1.0.
        if (v.rfind("2.", 0) == 0 && d.version_glb != 1)
            m = modele_gltf2(d.texte);
        else if (v.rfind("1.", 0) == 0 && d.version_glb != 2)
            m = modele_gltf1(d.texte);
        else
            throw erreur_conversion(
                "glTF " + cite(v) +
                (binaire ? " dans un GLB " + std::to_string(d.version_glb) : std::string()) +
                " non pris en charge : versions 2.0 et 1.0 seulement");
        m.octets_lus = taille;
        charger_tampons(m, chemin, d.bin);
    }
    // Decoding and placing instances may make several times what was read, and no more.
    const std::uint64_t plafond =
        std::max<std::uint64_t>(16 * m.octets_lus, std::uint64_t(256) << 20);
    std::uint64_t pour_decoder = plafond;
    decoder_meshopt(m, pour_decoder);
    decoder_draco(m, pour_decoder);
    assemblage a(m, plafond);
    a.scene(m.racines);
    a.objet.maillage = true;
    return std::move(a.objet);
}
