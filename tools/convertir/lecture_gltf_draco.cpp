// KHR_draco_mesh_compression: a primitive's mesh encoded by Draco, decoded here into plain
// accessors of its positions and of its triangles' corners.
#include "erreur.h"
#include "lecture_gltf_decodage.h"

#include <draco/compression/decode.h>

#include <cstring>

namespace gltf {

namespace {

// Three floats for each point and three indices for each face, both without padding.
struct maillage_decode {
    std::vector<float> positions;
    std::vector<std::uint32_t> indices;
};

// The Draco mesh in `octets`, its attribute `attribut` as positions: throws with the reason.
maillage_decode decoder(const unsigned char *octets, std::size_t taille, int attribut,
                        std::uint64_t plafond, const std::string &ici) {
    draco::DecoderBuffer tampon;
    tampon.Init(reinterpret_cast<const char *>(octets), taille);
    draco::Decoder decodeur;
    auto lu = decodeur.DecodeMeshFromBuffer(&tampon);
    if (!lu.ok())
        throw erreur_conversion(ici + "illisible (" + cite(lu.status().error_msg_string()) + ")");
    std::unique_ptr<draco::Mesh> mesh = std::move(lu).value();
    // Looked up by the unique id that the glTF extension stores, not by the attribute's place in
    // the mesh.
    const draco::PointAttribute *a = mesh->GetAttributeByUniqueId(std::uint32_t(attribut));
    if (a == nullptr || a->num_components() != 3)
        throw erreur_conversion(ici + "pas d'attribut " + std::to_string(attribut) +
                                " de trois composantes pour les positions");
    std::uint64_t points = mesh->num_points(), faces = mesh->num_faces();
    // A point costs three 4-byte floats and a face three 4-byte indices: 1000 points and 2000
    // faces take 36000 bytes. Checked before the vectors below are allocated.
    if (12 * points + 12 * faces > plafond)
        throw erreur_conversion(ici + "maillage décodé trop grand");
    maillage_decode r;
    r.positions.resize(std::size_t(3 * points));
    // Several points may share one stored value, hence `mapped_index`. Writing one position for
    // each point lets the corners of the faces serve directly as indices.
    for (std::uint32_t p = 0; p < points; ++p)
        if (!a->ConvertValue<float>(a->mapped_index(draco::PointIndex(p)), 3,
                                    &r.positions[3 * std::size_t(p)]))
            throw erreur_conversion(ici + "positions illisibles");
    r.indices.reserve(std::size_t(3 * faces));
    for (std::uint32_t f = 0; f < faces; ++f)
        for (draco::PointIndex c : mesh->face(draco::FaceIndex(f)))
            r.indices.push_back(c.value());
    return r;
}

// A buffer holding `octets`, a view of all of it and an accessor of `nombre` elements.
int accesseur_de(modele &m, std::vector<unsigned char> octets, std::uint64_t nombre,
                 int type_composante, int composantes) {
    // The size is read before the bytes are moved away. Each new object goes at the end of its
    // list, so the indices already held elsewhere in the model remain right.
    tampon t;
    t.taille = octets.size();
    t.stock = std::make_shared<const std::vector<unsigned char>>(std::move(octets));
    t.present = true;
    m.tampons.push_back(std::move(t));
    vue v;
    v.tampon = int(m.tampons.size() - 1);
    v.longueur = m.tampons.back().taille;
    m.vues.push_back(v);
    accesseur a;
    a.vue = int(m.vues.size() - 1);
    a.nombre = nombre;
    a.type_composante = type_composante;
    a.composantes = composantes;
    m.accesseurs.push_back(a);
    return int(m.accesseurs.size() - 1);
}

// Copies the values in the machine's own byte order. The empty case is skipped because `memcpy`
// must not be given a null pointer, even for zero bytes.
template <class T> std::vector<unsigned char> en_octets(const std::vector<T> &v) {
    std::vector<unsigned char> o(v.size() * sizeof(T));
    if (!o.empty())
        std::memcpy(o.data(), v.data(), o.size());
    return o;
}

} // namespace

// Adds buffers, views and accessors but no mesh or primitive, so the reference `p` stays valid
// throughout the loop.
void decoder_draco(modele &m, std::uint64_t &plafond) {
    for (std::size_t i = 0; i < m.maillages.size(); ++i)
        for (primitive &p : m.maillages[i].primitives) {
            if (!p.draco)
                continue;
            const std::string ici = "maillage " + std::to_string(i) + " (Draco) : ";
            if (p.compressee.vue < 0 || std::size_t(p.compressee.vue) >= m.vues.size())
                throw erreur_conversion(ici + "vue " + std::to_string(p.compressee.vue) +
                                        " absente");
            // This reference dies at the first `accesseur_de` below, which grows `m.vues`;
            // whatever is needed from the view must be read before that.
            const vue &v = m.vues[std::size_t(p.compressee.vue)];
            const unsigned char *octets = octets_de(m, v.tampon, v.debut, v.longueur, ici);
            maillage_decode d = decoder(octets, std::size_t(v.longueur),
                                        p.compressee.attribut_position, plafond, ici);
            // Exactly the sum that `decoder` compared with the ceiling, 12 bytes a point and 12 a
            // face, so the subtraction cannot go below zero. The next primitive gets what is left.
            plafond -= 4 * (d.positions.size() + d.indices.size());
            std::uint64_t sommets = d.positions.size() / 3, coins = d.indices.size();
            p.position = accesseur_de(m, en_octets(d.positions), sommets, flottant, 3);
            p.indices = accesseur_de(m, en_octets(d.indices), coins, entier, 1);
            // The decoded corners form separate triangles, whatever mode the primitive declared.
            p.mode = 4;
            // From here on the primitive is a plain one, and a second pass would skip it.
            p.draco = false;
        }
}

} // namespace gltf
