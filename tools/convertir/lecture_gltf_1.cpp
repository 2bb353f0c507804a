// The JSON of glTF 1.0: the same scene as 2.0 but in objects keyed by names, each reference a
// name, and the stride on the accessor. Each name becomes the index of its object, in the
// document's order; a name that no object bears is refused where it is used.
#include "erreur.h"
#include "lecture_gltf_json.h"

#include <map>

namespace gltf {

namespace {

// The objects of one top-level member, and their names' indices.
class dictionnaire {
  public:
    // Keeps pointers into `document` and the pointer `quoi` itself, so both must outlive the
    // dictionary. A missing member leaves it empty, and any name looked up in it is then refused.
    dictionnaire(const json &document, const char *cle, const char *quoi) : quoi(quoi) {
        const json *v = membre(document, cle);
        if (v == nullptr)
            return;
        if (!v->is_object())
            throw erreur_conversion(std::string("« ") + cle + " » n'est pas un objet");
        for (auto e = v->begin(); e != v->end(); ++e) {
            // The index is taken before the two pushes, so it is the place the object is about to
            // fill: the first key gets 0, the second 1. The two vectors must grow together for
            // `nom(i)` and `operator[](i)` to speak of the same object.
            numeros.emplace(e.key(), int(objets.size()));
            noms.push_back(e.key());
            objets.push_back(&e.value());
        }
    }

    // The index the name of member `cle` of `o` refers to; -1 when `o` has no such member.
    int reference(const json &o, const char *cle, const std::string &ici) const {
        const json *v = membre(o, cle);
        return v == nullptr ? -1 : numero(*v, ici);
    }

    // Gives an index that is in range for this dictionary, or throws, so callers may use it as a
    // subscript without checking it again.
    int numero(const json &nom, const std::string &ici) const {
        if (!nom.is_string())
            throw erreur_conversion(ici + cite(nom.dump()) + " n'est pas un nom de " + quoi);
        auto i = numeros.find(nom.get<std::string>());
        if (i == numeros.end())
            throw erreur_conversion(ici + quoi + " « " + cite(nom.get<std::string>()) +
                                    " » absent");
        return i->second;
    }

    // Keeps the order and the repeats of the array; an absent member gives an empty list.
    std::vector<int> references(const json &o, const char *cle, const std::string &ici) const {
        std::vector<int> r;
        for (const json &nom : tableau(o, cle, ici))
            r.push_back(numero(nom, ici));
        return r;
    }

    std::size_t taille() const { return objets.size(); }
    const std::string &nom(std::size_t i) const { return noms[i]; }
    const json &operator[](std::size_t i) const { return *objets[i]; }
    // The prefix of error messages about object `i`; the name comes from the input, so `cite`
    // shortens it and masks its control characters.
    std::string ici(std::size_t i) const {
        return std::string(quoi) + " « " + cite(noms[i]) + " » : ";
    }

  private:
    const char *quoi;
    std::map<std::string, int> numeros;
    std::vector<std::string> noms;
    std::vector<const json *> objets;
};

} // namespace

modele modele_gltf1(const json &document) {
    // The dictionaries are filled before any object is read, since a node may name a child that
    // comes later in the document.
    const dictionnaire tampons(document, "buffers", "tampon"), vues(document, "bufferViews", "vue"),
        accesseurs(document, "accessors", "accesseur"), maillages(document, "meshes", "maillage"),
        noeuds(document, "nodes", "nœud"), scenes(document, "scenes", "scène");
    modele m;
    for (std::size_t i = 0; i < tampons.taille(); ++i) {
        tampon b;
        b.uri = chaine(tampons[i], "uri", "", tampons.ici(i));
        b.longueur = naturel(tampons[i], "byteLength", 0, tampons.ici(i));
        b.interne = tampons.nom(i) == "binary_glTF"; // KHR_binary_glTF's name for the body
        m.tampons.push_back(std::move(b));
    }
    for (std::size_t i = 0; i < vues.taille(); ++i) {
        vue v;
        v.tampon = tampons.reference(vues[i], "buffer", vues.ici(i));
        v.debut = naturel(vues[i], "byteOffset", 0, vues.ici(i));
        v.longueur = naturel(vues[i], "byteLength", 0, vues.ici(i));
        m.vues.push_back(v);
    }
    for (std::size_t i = 0; i < accesseurs.taille(); ++i) {
        const json &a = accesseurs[i];
        std::string ici = accesseurs.ici(i);
        accesseur b;
        // An accessor without a view keeps -1 here; a name that is present but unknown has already
        // thrown.
        b.vue = vues.reference(a, "bufferView", ici);
        b.decalage = naturel(a, "byteOffset", 0, ici);
        b.pas = naturel(a, "byteStride", 0, ici);
        b.nombre = naturel(a, "count", 0, ici);
        // Capped at 2^30 before the cast, so that a huge number still fits an int; a value that
        // large stays wrong instead of wrapping round to a plausible one.
        b.type_composante =
            int(std::min<std::uint64_t>(naturel(a, "componentType", 0, ici), 1u << 30));
        b.composantes = composantes(chaine(a, "type", "", ici));
        m.accesseurs.push_back(b);
    }
    for (std::size_t i = 0; i < maillages.taille(); ++i) {
        std::string ici = maillages.ici(i);
        maillage b;
        for (const json &p : tableau_requis(maillages[i], "primitives", ici)) {
            primitive q;
            const json *attributs = membre(p, "attributes");
            if (attributs != nullptr)
                q.position = accesseurs.reference(*attributs, "POSITION", ici);
            q.indices = accesseurs.reference(p, "indices", ici);
            // glTF's default mode is 4, triangles.
            q.mode = int(std::min<std::uint64_t>(naturel(p, "mode", 4, ici), 1u << 30));
            b.primitives.push_back(q);
        }
        m.maillages.push_back(std::move(b));
    }
    for (std::size_t i = 0; i < noeuds.taille(); ++i) {
        std::string ici = noeuds.ici(i);
        noeud b;
        b.transformation = transformation(noeuds[i], ici);
        // A 1.0 node may hold several meshes, hence a list of names.
        b.maillages = maillages.references(noeuds[i], "meshes", ici);
        b.enfants = noeuds.references(noeuds[i], "children", ici);
        m.noeuds.push_back(std::move(b));
    }
    // The roots come from the scene the document names, else from its first scene, else from the
    // nodes that are no node's child.
    if (const json *scene = membre(document, "scene")) {
        int s = scenes.numero(*scene, "« scene » : ");
        m.racines = noeuds.references(scenes[std::size_t(s)], "nodes", scenes.ici(std::size_t(s)));
    } else if (scenes.taille() > 0) {
        m.racines = noeuds.references(scenes[0], "nodes", scenes.ici(0));
    } else {
        // With nodes 0, 1 and 2 where 0 has child 1, only `enfant[1]` is set and the roots are 0
        // and 2. The subscript needs no check because `references` gave indices of this same list
        // of nodes.
        std::vector<bool> enfant(m.noeuds.size(), false);
        for (const noeud &n : m.noeuds)
            for (int e : n.enfants)
                enfant[std::size_t(e)] = true;
        for (std::size_t n = 0; n < enfant.size(); ++n)
            if (!enfant[n])
                m.racines.push_back(int(n));
    }
    return m;
}

} // namespace gltf
