// glTF 2.0, text (.gltf) or binary (.glb), parsed by tinygltf. Every mesh is placed where the
// default scene's nodes put it: a node's matrix, or its translation, rotation and scale,
// composed down the hierarchy; a mesh used by two nodes comes out twice. Positions must be
// floats; triangles, strips and fans are read, points and lines have no surface and are left.
#include "erreur.h"
#include "flux.h"
#include "lecteurs.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sys/stat.h>

namespace {

using matrice4 = std::array<double, 16>; // column-major, as glTF writes it

const matrice4 identite{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

matrice4 produit(const matrice4 &a, const matrice4 &b) {
    matrice4 r{};
    for (int c = 0; c < 4; ++c)
        for (int l = 0; l < 4; ++l) {
            double s = 0;
            for (int k = 0; k < 4; ++k)
                s += a[k * 4 + l] * b[c * 4 + k];
            r[c * 4 + l] = s;
        }
    return r;
}

std::string du_noeud(int n) {
    return "nœud " + std::to_string(n) + " : ";
}

matrice4 transformation(const tinygltf::Node &noeud, int numero) {
    if (!noeud.matrix.empty()) {
        if (noeud.matrix.size() != 16)
            throw erreur_conversion(du_noeud(numero) + "matrice de " +
                                    std::to_string(noeud.matrix.size()) + " nombres");
        matrice4 m;
        std::copy(noeud.matrix.begin(), noeud.matrix.end(), m.begin());
        return m;
    }
    if ((!noeud.translation.empty() && noeud.translation.size() != 3) ||
        (!noeud.rotation.empty() && noeud.rotation.size() != 4) ||
        (!noeud.scale.empty() && noeud.scale.size() != 3))
        throw erreur_conversion(du_noeud(numero) + "translation, rotation ou échelle mal formée");
    double t[3] = {0, 0, 0}, e[3] = {1, 1, 1}, q[4] = {0, 0, 0, 1};
    std::copy(noeud.translation.begin(), noeud.translation.end(), t);
    std::copy(noeud.scale.begin(), noeud.scale.end(), e);
    std::copy(noeud.rotation.begin(), noeud.rotation.end(), q);
    double norme = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    if (!(norme > 0) || !std::isfinite(norme))
        throw erreur_conversion(du_noeud(numero) + "rotation nulle");
    double x = q[0] / norme, y = q[1] / norme, z = q[2] / norme, w = q[3] / norme;
    // T * R * S, column by column.
    double r[9] = {1 - 2 * (y * y + z * z), 2 * (x * y + z * w),     2 * (x * z - y * w),
                   2 * (x * y - z * w),     1 - 2 * (x * x + z * z), 2 * (y * z + x * w),
                   2 * (x * z + y * w),     2 * (y * z - x * w),     1 - 2 * (x * x + y * y)};
    matrice4 m{};
    for (int c = 0; c < 3; ++c)
        for (int l = 0; l < 3; ++l)
            m[c * 4 + l] = r[c * 3 + l] * e[c];
    m[12] = t[0];
    m[13] = t[1];
    m[14] = t[2];
    m[15] = 1;
    return m;
}

// The bytes of an accessor's elements, checked to lie inside its buffer.
struct donnees {
    const unsigned char *debut = nullptr;
    std::size_t pas = 0, nombre = 0;
};

donnees acces(const tinygltf::Model &m, int numero, std::size_t taille_element, const char *role) {
    std::string ici = std::string(role) + " (accesseur " + std::to_string(numero) + ") : ";
    if (numero < 0 || std::size_t(numero) >= m.accessors.size())
        throw erreur_conversion(std::string(role) + " : accesseur " + std::to_string(numero) +
                                " absent");
    const tinygltf::Accessor &a = m.accessors[std::size_t(numero)];
    if (a.sparse.isSparse)
        throw erreur_conversion(ici + "accesseur creux non pris en charge");
    if (a.bufferView < 0 || std::size_t(a.bufferView) >= m.bufferViews.size())
        throw erreur_conversion(ici + "sans données");
    const tinygltf::BufferView &v = m.bufferViews[std::size_t(a.bufferView)];
    if (v.buffer < 0 || std::size_t(v.buffer) >= m.buffers.size())
        throw erreur_conversion(ici + "tampon absent");
    const std::vector<unsigned char> &tampon = m.buffers[std::size_t(v.buffer)].data;
    donnees d;
    d.nombre = a.count;
    d.pas = v.byteStride == 0 ? taille_element : v.byteStride;
    if (d.pas < taille_element)
        throw erreur_conversion(ici + "pas plus petit qu'un élément");
    // Every size below is checked before it is added, so that no sum wraps around.
    const std::size_t limite = std::numeric_limits<std::size_t>::max() / 4;
    bool dedans = v.byteOffset <= tampon.size() && v.byteLength <= tampon.size() - v.byteOffset &&
                  a.byteOffset <= v.byteLength && d.nombre <= limite / d.pas;
    if (dedans && d.nombre > 0)
        dedans = (d.nombre - 1) * d.pas + taille_element <= v.byteLength - a.byteOffset;
    if (!dedans)
        throw erreur_conversion(ici + "déborde de son tampon");
    d.debut = tampon.data() + v.byteOffset + a.byteOffset;
    return d;
}

float reel(const unsigned char *o) {
    float v;
    std::memcpy(&v, o, sizeof v); // glTF is little-endian, as are the machines this runs on
    return v;
}

std::uint32_t indice(const unsigned char *o, int type) {
    switch (type) {
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        return o[0];
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
        return std::uint32_t(o[0]) | std::uint32_t(o[1]) << 8;
    default:
        return std::uint32_t(o[0]) | std::uint32_t(o[1]) << 8 | std::uint32_t(o[2]) << 16 |
               std::uint32_t(o[3]) << 24;
    }
}

class assemblage {
  public:
    assemblage(const tinygltf::Model &m, std::uint64_t plafond) : modele(m), plafond(plafond) {}

    void primitive(const tinygltf::Primitive &p, const matrice4 &monde, std::size_t maillage) {
        int mode = p.mode < 0 ? TINYGLTF_MODE_TRIANGLES : p.mode;
        if (mode != TINYGLTF_MODE_TRIANGLES && mode != TINYGLTF_MODE_TRIANGLE_STRIP &&
            mode != TINYGLTF_MODE_TRIANGLE_FAN)
            return;
        auto position = p.attributes.find("POSITION");
        std::string ici = "maillage " + std::to_string(maillage) + " : ";
        if (position == p.attributes.end())
            throw erreur_conversion(ici + "primitive sans positions");
        donnees sommets = acces(modele, position->second, 12, "positions");
        const tinygltf::Accessor &a = modele.accessors[std::size_t(position->second)];
        if (a.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT || a.type != TINYGLTF_TYPE_VEC3)
            throw erreur_conversion(ici + "positions autres que trois flottants");

        std::vector<std::uint32_t> ordre;
        if (p.indices >= 0) {
            if (std::size_t(p.indices) >= modele.accessors.size())
                throw erreur_conversion(ici + "accesseur d'indices " + std::to_string(p.indices) +
                                        " absent");
            const tinygltf::Accessor &ai = modele.accessors[std::size_t(p.indices)];
            std::size_t taille = ai.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE    ? 1
                                 : ai.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT ? 2
                                 : ai.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT   ? 4
                                                                                              : 0;
            if (taille == 0 || ai.type != TINYGLTF_TYPE_SCALAR)
                throw erreur_conversion(ici + "indices autres que des entiers non signés");
            donnees d = acces(modele, p.indices, taille, "indices");
            ordre.reserve(d.nombre);
            for (std::size_t k = 0; k < d.nombre; ++k) {
                std::uint32_t i = indice(d.debut + k * d.pas, ai.componentType);
                if (i >= sommets.nombre)
                    throw erreur_conversion(ici + sommet_absent(k / 3 + 1, std::uint64_t(i) + 1));
                ordre.push_back(i);
            }
        } else {
            if (sommets.nombre > std::numeric_limits<std::uint32_t>::max())
                throw erreur_conversion(ici + "trop de sommets");
            for (std::size_t k = 0; k < sommets.nombre; ++k)
                ordre.push_back(std::uint32_t(k));
        }

        std::uint64_t triangles = ordre.size() < 3                  ? 0
                                  : mode == TINYGLTF_MODE_TRIANGLES ? ordre.size() / 3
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
            double x = reel(o), y = reel(o + 4), z = reel(o + 8);
            if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
                throw erreur_conversion("coordonnée non finie au point " +
                                        std::to_string(objet.sommets.size() + 1));
            ajouter_sommet(objet, monde[0] * x + monde[4] * y + monde[8] * z + monde[12],
                           monde[1] * x + monde[5] * y + monde[9] * z + monde[13],
                           monde[2] * x + monde[6] * y + monde[10] * z + monde[14]);
        }
        for (std::uint64_t t = 0; t < triangles; ++t) {
            std::uint32_t a0, b0, c0;
            if (mode == TINYGLTF_MODE_TRIANGLES) {
                a0 = ordre[3 * t], b0 = ordre[3 * t + 1], c0 = ordre[3 * t + 2];
            } else if (mode == TINYGLTF_MODE_TRIANGLE_STRIP) {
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
        std::vector<bool> vu(modele.nodes.size(), false);
        std::vector<std::pair<int, matrice4>> pile;
        for (auto r = racines.rbegin(); r != racines.rend(); ++r)
            pile.push_back({*r, identite});
        while (!pile.empty()) {
            auto [n, parent] = pile.back();
            pile.pop_back();
            if (n < 0 || std::size_t(n) >= modele.nodes.size())
                throw erreur_conversion(du_noeud(n) + "absent");
            if (vu[std::size_t(n)])
                throw erreur_conversion(du_noeud(n) +
                                        "atteint deux fois : les nœuds ne forment pas un arbre");
            vu[std::size_t(n)] = true;
            const tinygltf::Node &noeud = modele.nodes[std::size_t(n)];
            matrice4 monde = produit(parent, transformation(noeud, n));
            if (noeud.mesh >= 0) {
                if (std::size_t(noeud.mesh) >= modele.meshes.size())
                    throw erreur_conversion(du_noeud(n) + "maillage " + std::to_string(noeud.mesh) +
                                            " absent");
                for (const tinygltf::Primitive &p :
                     modele.meshes[std::size_t(noeud.mesh)].primitives)
                    primitive(p, monde, std::size_t(noeud.mesh));
            }
            for (auto e = noeud.children.rbegin(); e != noeud.children.rend(); ++e)
                pile.push_back({*e, monde});
        }
    }

    objet_lu objet;

  private:
    const tinygltf::Model &modele;
    std::uint64_t plafond, utilises = 0;
};

// The files a glTF names (its buffers, its images) are read only when they are regular files of
// bounded size, and their names are taken as written: no "~" or variable expansion.
struct acces_fichiers {
    std::uint64_t plafond;
};

bool existe(const std::string &chemin, void *) {
    struct stat etat;
    return stat(chemin.c_str(), &etat) == 0 && S_ISREG(etat.st_mode);
}

std::string tel_quel(const std::string &chemin, void *) {
    return chemin;
}

bool lire_entier(std::vector<unsigned char> *sortie, std::string *erreur, const std::string &chemin,
                 void *donnees_utilisateur) {
    const auto *a = static_cast<const acces_fichiers *>(donnees_utilisateur);
    struct stat etat;
    if (stat(chemin.c_str(), &etat) != 0 || !S_ISREG(etat.st_mode)) {
        *erreur = "« " + chemin + " » n'est pas un fichier";
        return false;
    }
    if (std::uint64_t(etat.st_size) > a->plafond) {
        *erreur = "« " + chemin + " » est trop grand";
        return false;
    }
    std::FILE *f = std::fopen(chemin.c_str(), "rb");
    if (f == nullptr) {
        *erreur = "« " + chemin + " » est illisible";
        return false;
    }
    sortie->resize(std::size_t(etat.st_size));
    std::size_t n = std::fread(sortie->data(), 1, sortie->size(), f);
    std::fclose(f);
    sortie->resize(n);
    return true;
}

bool taille_fichier(std::size_t *taille, std::string *erreur, const std::string &chemin, void *) {
    struct stat etat;
    if (stat(chemin.c_str(), &etat) != 0 || !S_ISREG(etat.st_mode)) {
        *erreur = "« " + chemin + " » n'est pas un fichier";
        return false;
    }
    *taille = std::size_t(etat.st_size);
    return true;
}

// tinygltf 2.8 and later (Debian 13) ask for the size of a file too, and take the callbacks
// only when every one is given; 2.7 (Debian 12) has no such callback.
template <class C, class F>
auto donner_la_taille(C &rappels, F taille, int)
    -> decltype(rappels.GetFileSizeInBytes = taille, void()) {
    rappels.GetFileSizeInBytes = taille;
}
template <class C, class F> void donner_la_taille(C &, F, long) {}

bool ecriture_refusee(std::string *erreur, const std::string &, const std::vector<unsigned char> &,
                      void *) {
    *erreur = "écriture refusée";
    return false;
}

bool image_ignoree(tinygltf::Image *, const int, std::string *, std::string *, int, int,
                   const unsigned char *, int, void *) {
    return true; // only the geometry is needed
}

std::string premiere_ligne(std::string m) {
    m = m.substr(0, m.find('\n'));
    while (!m.empty() && (m.back() == '\r' || m.back() == ' '))
        m.pop_back();
    return m;
}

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
        if (octets.size() < 20 || entier_le(octets.data() + 4) != 2 ||
            entier_le(octets.data() + 8) < 20 || entier_le(octets.data() + 8) > f.taille() ||
            entier_le(octets.data() + 16) != 0x4E4F534Au ||
            entier_le(octets.data() + 12) > entier_le(octets.data() + 8) - 20)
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

std::string sans_pourcents(const std::string &uri) {
    std::string r;
    for (std::size_t i = 0; i < uri.size(); ++i) {
        if (uri[i] == '%' && i + 2 < uri.size() && std::isxdigit((unsigned char)uri[i + 1]) &&
            std::isxdigit((unsigned char)uri[i + 2])) {
            r += char(std::stoi(uri.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            r += uri[i];
        }
    }
    return r;
}

} // namespace

std::vector<std::string> fichiers_externes_gltf(const std::string &chemin) {
    std::vector<std::string> fichiers;
    std::ifstream f(chemin, std::ios::binary);
    f.seekg(0, std::ios::end);
    if (!f || f.tellg() > std::streamoff(64 << 20))
        return fichiers;
    f.seekg(0);
    std::string json((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::size_t barre = chemin.rfind('/');
    std::string dossier = barre == std::string::npos ? "" : chemin.substr(0, barre + 1);
    for (std::size_t p = json.find("\"uri\""); p != std::string::npos;
         p = json.find("\"uri\"", p + 5)) {
        std::size_t debut = json.find('"', json.find(':', p + 5));
        if (debut == std::string::npos)
            break;
        std::size_t fin = json.find('"', debut + 1);
        if (fin == std::string::npos)
            break;
        std::string uri = json.substr(debut + 1, fin - debut - 1);
        struct stat e;
        std::string nom = dossier + sans_pourcents(uri);
        if (uri.rfind("data:", 0) != 0 && stat(nom.c_str(), &e) == 0 && S_ISREG(e.st_mode))
            fichiers.push_back(nom);
    }
    return fichiers;
}

objet_lu lire_gltf(const std::string &chemin, const suivi &avance) {
    bool binaire;
    std::vector<unsigned char> octets = octets_gltf(chemin, avance, binaire);
    // The buffers it names may hold as much again as the file itself, and more: a scene's
    // instances are bounded by a few times what was read.
    acces_fichiers fichiers{std::uint64_t(1) << 31};
    tinygltf::TinyGLTF lecteur;
    tinygltf::FsCallbacks rappels{};
    rappels.FileExists = existe;
    rappels.ExpandFilePath = tel_quel;
    rappels.ReadWholeFile = lire_entier;
    rappels.WriteWholeFile = ecriture_refusee;
    donner_la_taille(rappels, taille_fichier, 0);
    rappels.user_data = &fichiers;
    lecteur.SetFsCallbacks(rappels);
    lecteur.SetImageLoader(image_ignoree, nullptr);
    tinygltf::Model modele;
    std::string erreur, avertissement;
    std::string dossier = std::filesystem::path(chemin).parent_path().string();
    bool lu = binaire
                  ? lecteur.LoadBinaryFromMemory(&modele, &erreur, &avertissement, octets.data(),
                                                 unsigned(octets.size()), dossier)
                  : lecteur.LoadASCIIFromString(&modele, &erreur, &avertissement,
                                                reinterpret_cast<const char *>(octets.data()),
                                                unsigned(octets.size()), dossier);
    if (!lu)
        throw erreur_conversion(std::string("illisible au format ") + (binaire ? "GLB" : "glTF") +
                                (erreur.empty() ? "" : " (" + premiere_ligne(erreur) + ")"));
    if (modele.asset.version.rfind("2.", 0) != 0)
        throw erreur_conversion("glTF " + modele.asset.version +
                                " non pris en charge : version 2.0 seulement");
    std::uint64_t lus = octets.size();
    for (const tinygltf::Buffer &b : modele.buffers)
        lus += b.data.size();
    octets = {};

    std::vector<int> racines;
    if (modele.defaultScene >= 0 || !modele.scenes.empty()) {
        std::size_t s = std::size_t(std::max(0, modele.defaultScene));
        if (s >= modele.scenes.size())
            throw erreur_conversion("scène " + std::to_string(s) + " absente");
        racines = modele.scenes[s].nodes;
    } else {
        // No scene: every node that is nobody's child.
        std::vector<bool> enfant(modele.nodes.size(), false);
        for (const tinygltf::Node &n : modele.nodes)
            for (int e : n.children)
                if (e >= 0 && std::size_t(e) < enfant.size())
                    enfant[std::size_t(e)] = true;
        for (std::size_t n = 0; n < enfant.size(); ++n)
            if (!enfant[n])
                racines.push_back(int(n));
    }
    assemblage a(modele, std::max<std::uint64_t>(16 * lus, std::uint64_t(256) << 20));
    a.scene(racines);
    a.objet.maillage = true;
    return std::move(a.objet);
}
