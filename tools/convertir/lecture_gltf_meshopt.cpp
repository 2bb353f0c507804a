// EXT_meshopt_compression: a view's bytes encoded by meshoptimizer's vertex or index codec,
// then, for attributes, one of its filters. The decoders read no byte past the encoded ones
// and write none past the count and stride they are given, which are checked first against
// what the codecs accept (their own checks are assertions).
#include "erreur.h"
#include "lecture_gltf_decodage.h"

#include <meshoptimizer.h>

namespace gltf {

namespace {

// 0 when the data decoded, else the codec's error code.
int decoder(const vue_meshopt &c, const unsigned char *source, unsigned char *destination) {
    std::size_t n = std::size_t(c.nombre), pas = std::size_t(c.pas), taille = c.longueur;
    if (c.mode == "ATTRIBUTES")
        return meshopt_decodeVertexBuffer(destination, n, pas, source, taille);
    if (c.mode == "TRIANGLES")
        return meshopt_decodeIndexBuffer(destination, n, pas, source, taille);
    return meshopt_decodeIndexSequence(destination, n, pas, source, taille);
}

void filtrer(const vue_meshopt &c, unsigned char *octets) {
    std::size_t n = std::size_t(c.nombre), pas = std::size_t(c.pas);
    if (c.filtre == "OCTAHEDRAL")
        meshopt_decodeFilterOct(octets, n, pas);
    else if (c.filtre == "QUATERNION")
        meshopt_decodeFilterQuat(octets, n, pas);
    else if (c.filtre == "EXPONENTIAL")
        meshopt_decodeFilterExp(octets, n, pas);
}

// Why the codecs would not take this view, or "" when they would.
std::string refus(const vue_meshopt &c) {
    bool attributs = c.mode == "ATTRIBUTES";
    if (!attributs && c.mode != "TRIANGLES" && c.mode != "INDICES")
        return "mode « " + cite(c.mode) + " » inconnu";
    if (attributs ? c.pas == 0 || c.pas > 256 || c.pas % 4 != 0 : c.pas != 2 && c.pas != 4)
        return "pas de " + std::to_string(c.pas) + " octets";
    if (c.mode == "TRIANGLES" && c.nombre % 3 != 0)
        return std::to_string(c.nombre) + " indices, pas un multiple de 3";
    if (c.filtre == "NONE")
        return "";
    if (!attributs)
        return "filtre sur des indices";
    if (c.filtre == "OCTAHEDRAL")
        return c.pas == 4 || c.pas == 8 ? "" : "filtre OCTAHEDRAL d'un pas autre que 4 ou 8";
    if (c.filtre == "QUATERNION")
        return c.pas == 8 ? "" : "filtre QUATERNION d'un pas autre que 8";
    if (c.filtre == "EXPONENTIAL")
        return "";
    return "filtre « " + cite(c.filtre) + " » inconnu";
}

} // namespace

void decoder_meshopt(modele &m, std::uint64_t &plafond) {
    for (std::size_t i = 0; i < m.vues.size(); ++i) {
        vue &v = m.vues[i];
        if (!v.compressee)
            continue;
        const std::string ici = "vue " + std::to_string(i) + " (meshoptimizer) : ";
        const vue_meshopt &c = v.meshopt;
        std::string pourquoi = refus(c);
        if (!pourquoi.empty())
            throw erreur_conversion(ici + pourquoi);
        if (c.nombre > plafond / c.pas)
            throw erreur_conversion(ici + "données décodées trop grandes");
        const unsigned char *source = octets_de(m, c.tampon, c.debut, c.longueur, ici);
        auto decode = std::make_shared<std::vector<unsigned char>>(std::size_t(c.nombre * c.pas));
        plafond -= decode->size();
        if (int e = decoder(c, source, decode->data()); e != 0)
            throw erreur_conversion(ici + "données illisibles (code " + std::to_string(e) + ")");
        filtrer(c, decode->data());
        tampon t;
        t.stock = decode;
        t.taille = decode->size();
        t.present = true;
        m.tampons.push_back(std::move(t));
        v.tampon = int(m.tampons.size() - 1);
        v.debut = 0;
        v.longueur = decode->size();
        v.compressee = false;
    }
}

} // namespace gltf
