// The JSON of glTF 2.0: arrays of buffers, views, accessors, meshes, nodes and scenes, each
// reference kept as an index that the assembly checks where it is used.
#include "erreur.h"
#include "lecture_gltf_json.h"

#include <algorithm>
#include <climits>

namespace gltf {

namespace {

// Where a member of the document itself is: nowhere to name. A named string rather than "", so
// that no temporary is bound beside the array a reference is kept to.
const std::string au_document;

// The extensions this reader decodes; a file that requires any other is refused by its name.
const char *const extensions_lues[] = {"KHR_mesh_quantization", "EXT_meshopt_compression",
                                       "KHR_draco_mesh_compression"};

// Gives -1 for an absent member only: `naturel` refuses negative numbers. A number too large for
// an int becomes INT_MAX, so it remains a non-negative index that a bounds check can refuse, where
// a plain cast could wrap to a valid one.
int reference(const json &o, const char *cle, const std::string &ici) {
    if (membre(o, cle) == nullptr)
        return -1;
    return int(std::min<std::uint64_t>(naturel(o, cle, 0, ici), INT_MAX));
}

// The same cap as in `reference`, for each element of an array; an absent array gives an empty
// list. The indices are not compared with the number of objects here.
std::vector<int> references(const json &o, const char *cle, const std::string &ici) {
    std::vector<int> r;
    for (const json &e : tableau(o, cle, ici)) {
        if (!e.is_number_unsigned())
            throw erreur_conversion(ici + "« " + cle + " » : " + cite(e.dump()) +
                                    " n'est pas un indice");
        r.push_back(int(std::min<std::uint64_t>(e.get<std::uint64_t>(), INT_MAX)));
    }
    return r;
}

// Null when the object has no extensions or not this one; `membre` also gives null if "extensions"
// is not an object.
const json *extension(const json &o, const char *nom) {
    const json *e = membre(o, "extensions");
    return e != nullptr ? membre(*e, nom) : nullptr;
}

// Only the required extensions are checked. One that a file merely uses does not stop the reading,
// since such a file can be read without it.
void verifier_extensions(const json &document) {
    for (const json &e : tableau(document, "extensionsRequired", au_document)) {
        if (!e.is_string())
            throw erreur_conversion("« extensionsRequired » : " + cite(e.dump()) +
                                    " n'est pas un nom");
        std::string nom = e.get<std::string>();
        if (std::none_of(std::begin(extensions_lues), std::end(extensions_lues),
                         [&](const char *lue) { return nom == lue; }))
            throw erreur_conversion("extension requise non prise en charge : " + cite(nom));
    }
}

// The prefix of error messages, such as "vue 3 : ", naming the object by its kind and its index.
std::string du(const char *quoi, std::size_t n) {
    return std::string(quoi) + " " + std::to_string(n) + " : ";
}

// A missing array is read as an empty one, as in the functions below, so the loop does not run and
// the model gets no buffer.
void lire_tampons(const json &document, modele &m) {
    const json &tampons = tableau(document, "buffers", au_document);
    for (std::size_t i = 0; i < tampons.size(); ++i) {
        const json &t = tampons[i];
        std::string ici = du("tampon", i);
        tampon b;
        b.uri = chaine(t, "uri", "", ici);
        b.longueur = naturel(t, "byteLength", 0, ici);
        // The extension's "fallback" marks a buffer that only stands in for compressed data; the
        // flag is false without the extension or the member.
        const json *secours = extension(t, "EXT_meshopt_compression");
        b.secours = secours != nullptr && booleen(*secours, "fallback", ici);
        m.tampons.push_back(std::move(b));
    }
}

// Copies the numbers as they are, without comparing a range with the length of its buffer.
void lire_vues(const json &document, modele &m) {
    const json &vues = tableau(document, "bufferViews", au_document);
    for (std::size_t i = 0; i < vues.size(); ++i) {
        const json &v = vues[i];
        std::string ici = du("vue", i);
        vue w;
        w.tampon = reference(v, "buffer", ici);
        w.debut = naturel(v, "byteOffset", 0, ici);
        w.longueur = naturel(v, "byteLength", 0, ici);
        w.pas = naturel(v, "byteStride", 0, ici);
        // A compressed view has two ranges: its own members describe the decoded bytes, the
        // extension's say where the encoded ones lie. Both are kept for the decoder, which needs
        // the count, stride, mode and filter as well.
        if (const json *c = extension(v, "EXT_meshopt_compression")) {
            w.compressee = true;
            w.meshopt.tampon = reference(*c, "buffer", ici);
            w.meshopt.debut = naturel(*c, "byteOffset", 0, ici);
            w.meshopt.longueur = naturel(*c, "byteLength", 0, ici);
            w.meshopt.pas = naturel(*c, "byteStride", 0, ici);
            w.meshopt.nombre = naturel(*c, "count", 0, ici);
            w.meshopt.mode = chaine(*c, "mode", "", ici);
            // The extension makes the filter optional, with NONE as its default, whereas a missing
            // mode is left empty.
            w.meshopt.filtre = chaine(*c, "filter", "NONE", ici);
        }
        m.vues.push_back(std::move(w));
    }
}

void lire_accesseurs(const json &document, modele &m) {
    const json &accesseurs = tableau(document, "accessors", au_document);
    for (std::size_t i = 0; i < accesseurs.size(); ++i) {
        const json &a = accesseurs[i];
        std::string ici = du("accesseur", i);
        accesseur b;
        b.vue = reference(a, "bufferView", ici);
        b.decalage = naturel(a, "byteOffset", 0, ici);
        b.nombre = naturel(a, "count", 0, ici);
        b.type_composante =
            int(std::min<std::uint64_t>(naturel(a, "componentType", 0, ici), INT_MAX));
        // An unknown type gives 0 components and no error here.
        b.composantes = composantes(chaine(a, "type", "", ici));
        b.normalise = booleen(a, "normalized", ici);
        // Only the presence of sparse data is noted; its contents are not read.
        b.creux = membre(a, "sparse") != nullptr;
        m.accesseurs.push_back(b);
    }
}

void lire_maillages(const json &document, modele &m) {
    const json &maillages = tableau(document, "meshes", au_document);
    for (std::size_t i = 0; i < maillages.size(); ++i) {
        std::string ici = du("maillage", i);
        maillage b;
        // The array of primitives is mandatory: a mesh without one throws, unlike the missing
        // top-level arrays, which count as empty.
        for (const json &p : tableau_requis(maillages[i], "primitives", ici)) {
            primitive q;
            const json *attributs = membre(p, "attributes");
            if (attributs != nullptr)
                q.position = reference(*attributs, "POSITION", ici);
            q.indices = reference(p, "indices", ici);
            q.mode = int(std::min<std::uint64_t>(naturel(p, "mode", 4, ici), INT_MAX));
            // The plain accessors read above stay in `q` beside the Draco data; `decoder_draco`
            // later overwrites both `position` and `indices` with accessors of what it decoded.
            if (const json *d = extension(p, "KHR_draco_mesh_compression")) {
                q.draco = true;
                q.compressee.vue = reference(*d, "bufferView", ici);
                // The numbers in this inner "attributes" are ids of attributes inside the Draco
                // data, not indices of accessors; `reference` serves for both because they are
                // read in the same way.
                const json *a = membre(*d, "attributes");
                if (a != nullptr)
                    q.compressee.attribut_position = reference(*a, "POSITION", ici);
            }
            b.primitives.push_back(q);
        }
        m.maillages.push_back(std::move(b));
    }
}

void lire_noeuds(const json &document, modele &m) {
    const json &noeuds = tableau(document, "nodes", au_document);
    for (std::size_t i = 0; i < noeuds.size(); ++i) {
        const json &n = noeuds[i];
        std::string ici = du_noeud(int(i));
        noeud b;
        b.transformation = transformation(n, ici);
        // A 2.0 node has at most one mesh; it goes into a list so that both versions fill the
        // model alike, and a node without a mesh leaves the list empty.
        int maillage = reference(n, "mesh", ici);
        if (maillage >= 0)
            b.maillages.push_back(maillage);
        b.enfants = references(n, "children", ici);
        m.noeuds.push_back(std::move(b));
    }
}

// The default scene's nodes; with no scene, every node that is nobody's child.
void lire_racines(const json &document, modele &m) {
    const json &scenes = tableau(document, "scenes", au_document);
    // Naming a scene when there are none also comes this way, so that it is refused below and not
    // silently replaced by the parentless nodes.
    if (membre(document, "scene") != nullptr || !scenes.empty()) {
        // Without "scene" the first one is taken. The number stays in 64 bits until it has been
        // compared with the number of scenes, so no cast can bring a huge one back into range.
        std::uint64_t s = naturel(document, "scene", 0, "");
        if (s >= scenes.size())
            throw erreur_conversion("scène " + std::to_string(s) + " absente");
        m.racines = references(scenes[std::size_t(s)], "nodes", du("scène", std::size_t(s)));
        return;
    }
    // Needs `m.noeuds` already filled. Child indices have not been checked yet, so one out of
    // range, INT_MAX included, is passed over here. With three nodes where 0 has children 1 and 2,
    // the only root is 0.
    std::vector<bool> enfant(m.noeuds.size(), false);
    for (const noeud &n : m.noeuds)
        for (int e : n.enfants)
            if (e >= 0 && std::size_t(e) < enfant.size())
                enfant[std::size_t(e)] = true;
    for (std::size_t n = 0; n < enfant.size(); ++n)
        if (!enfant[n])
            m.racines.push_back(int(n));
}

} // namespace

// The extensions come first, so that an unsupported file is refused by that name and not by some
// later error. `lire_racines` must follow `lire_noeuds`, whose children it looks through.
modele modele_gltf2(const json &document) {
    verifier_extensions(document);
    modele m;
    lire_tampons(document, m);
    lire_vues(document, m);
    lire_accesseurs(document, m);
    lire_maillages(document, m);
    lire_noeuds(document, m);
    lire_racines(document, m);
    return m;
}

} // namespace gltf
