// glTF as users get it: the quantized and compressed files that gltfpack and Draco write, read
// as the plain file they come from; glTF 1.0; the extensions refused by name; buffers read only
// from the model's folder, each file once, and never overwritten by the output.
#include "echantillonnage.h"
#include "erreur.h"
#include "formes.h"
#include "lancement.h"
#include "lecture.h"
#include "lecture_isolee.h"

#include <draco/compression/encode.h>
#include <draco/mesh/triangle_soup_mesh_builder.h>
#include <gtest/gtest.h>
#include <meshoptimizer.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <unistd.h>

namespace {

// The length is explicit, so zero bytes inside the data are kept. Integers go out in the host's
// byte order, so the GLB headers written with this need a little-endian host.
void ajouter_octets(std::string &t, const void *v, std::size_t n) {
    t.append(static_cast<const char *>(v), n);
}

// The width written is that of the argument's type, so callers cast: `std::uint32_t(json.size())`
// adds 4 bytes where a bare `size_t` would add 8 on a 64-bit system.
template <class T> void ajouter(std::string &t, T v) {
    ajouter_octets(t, &v, sizeof v);
}

// A glTF 2.0 text written piece by piece, its buffer 0 in a .bin file beside it.
struct ecriture_gltf {
    // The content of buffer 0, which grows as `vue` is called; `ecrire` takes its final size as
    // the byteLength.
    std::string octets;
    // JSON objects as text. A position in these lists is the glTF index that accessors and
    // primitives refer to, so entries may be replaced in place but not reordered.
    std::vector<std::string> vues, accesseurs;
    // Fragments pasted into the JSON as they stand. `primitive` has to be set before `ecrire`;
    // `requises` is empty or ends with a comma; `autres_tampons` is empty or begins with one,
    // since it follows buffer 0.
    std::string primitive, noeud = R"({"mesh":0})", requises, autres_tampons;

    // A view of `donnees` (placed on 4 bytes) with `suite` added to its JSON; its index.
    int vue(const std::string &donnees, const std::string &suite = "") {
        // glTF wants an accessor aligned on its component size, and 4 covers floats and 32-bit
        // indices. With 5 bytes present, three zeros are added and the next view starts at 8.
        while (octets.size() % 4)
            octets += '\0';
        // The offset is read after the padding and before the data is appended; appending first
        // would make the view point past its own bytes.
        std::ostringstream v;
        v << R"({"buffer":0,"byteOffset":)" << octets.size() << R"(,"byteLength":)"
          << donnees.size() << suite << "}";
        octets += donnees;
        vues.push_back(v.str());
        return int(vues.size() - 1);
    }
    // The index returned is what goes into `primitive`. The text is stored unchecked, so its view
    // must already have been added for the index in it to be right.
    int accesseur(const std::string &json) {
        accesseurs.push_back(json);
        return int(accesseurs.size() - 1);
    }
    // Commas go between elements only, and an empty list gives an empty text, so the brackets
    // around it still make valid JSON.
    static std::string liste(const std::vector<std::string> &v) {
        std::string r;
        for (const std::string &e : v)
            r += (r.empty() ? "" : ",") + e;
        return r;
    }
    // Writes `d/q.bin`, then `d/q.gltf` naming it as `q.bin`, so the URI stays relative to the
    // model. The path needs a folder part: without one the .bin path would start at the root. Two
    // models with the same stem in one folder would share one .bin.
    void ecrire(const std::string &chemin) const {
        std::string bin = std::filesystem::path(chemin).stem().string() + ".bin";
        ecrire_texte(std::filesystem::path(chemin).parent_path().string() + "/" + bin, octets);
        std::ostringstream j;
        // Views and accessors must all be complete by now, as the lists and the buffer's length
        // are frozen into the text here.
        j << R"({"asset":{"version":"2.0"},)" << requises
          << R"("scene":0,"scenes":[{"nodes":[0]}],)"
          << R"("nodes":[)" << noeud << R"(],"meshes":[{"primitives":[)" << primitive << "]}],"
          << R"("buffers":[{"uri":")" << bin << R"(","byteLength":)" << octets.size() << "}"
          << autres_tampons << R"(],"bufferViews":[)" << liste(vues) << R"(],"accessors":[)"
          << liste(accesseurs) << "]}";
        ecrire_texte(chemin, j.str());
    }
};

// Flattens the faces in order, so face f takes places 3f to 3f+2, the layout of an indexed
// triangle list. The order is kept so that a lossless variant can give back the same faces.
std::vector<unsigned> coins(const maillage &m) {
    std::vector<unsigned> c;
    for (const face &f : m.faces)
        for (int i : f)
            c.push_back(unsigned(i));
    return c;
}

// Narrows the coordinates to float, as the files store them. Vertex i starts at 3i, which
// `ecrire_draco` relies on to find a corner's coordinates.
std::vector<float> flottants(const maillage &m) {
    std::vector<float> p;
    for (const sommet &s : m.sommets)
        for (double c : s)
            p.push_back(float(c));
    return p;
}

std::string en_octets(const void *p, std::size_t n) {
    return std::string(static_cast<const char *>(p), n);
}

// `n` counts elements, not components: 24 vertices of type VEC3 have a count of 24, not 72. The
// component type is passed as digits because it goes into the JSON unquoted, and `suite` has to
// begin with a comma.
std::string accesseur_json(int vue, const char *type_composante, std::size_t n, const char *type,
                           const std::string &suite = "") {
    std::ostringstream a;
    a << R"({"bufferView":)" << vue << R"(,"componentType":)" << type_composante << R"(,"count":)"
      << n << R"(,"type":")" << type << '"' << suite << "}";
    return a.str();
}

// The plain file: float positions, 32-bit indices.
void ecrire_simple(const maillage &m, const std::string &chemin) {
    // For `boite(1, 1, 1)` the buffer holds 24 vertices of 12 bytes and 36 indices of 4, so 288 +
    // 144 = 432 bytes, the figure expected in the byteLength refusal further down.
    ecriture_gltf e;
    std::vector<float> p = flottants(m);
    std::vector<unsigned> c = coins(m);
    // Positions are added first, which makes them view 0 and accessor 0. The refusal tests count
    // on this when they edit the first match in the text or expect "accesseur 0" in a message.
    int pos = e.accesseur(
        accesseur_json(e.vue(en_octets(p.data(), 4 * p.size())), "5126", m.sommets.size(), "VEC3"));
    int ind = e.accesseur(
        accesseur_json(e.vue(en_octets(c.data(), 4 * c.size())), "5125", c.size(), "SCALAR"));
    e.primitive = R"({"attributes":{"POSITION":)" + std::to_string(pos) + R"(},"indices":)" +
                  std::to_string(ind) + "}";
    e.ecrire(chemin);
}

// Positions as integers of one type (KHR_mesh_quantization), which the node's translation and
// scale bring back to the mesh's box; elements padded to 4 bytes.
struct quantification {
    // The glTF code as text. It has to agree with the fields below: 5120 and 5121 are signed and
    // unsigned bytes, 5122 and 5123 signed and unsigned shorts.
    const char *type_composante;
    int octets;
    // `signe` chooses where the origin lies and which integer is the largest; `normalise` chooses
    // whether the reader divides by that largest integer before applying the node's scale.
    bool signe, normalise;
};

// Maps the mesh's box onto the integer range axis by axis, then puts the inverse mapping in the
// node. The mesh needs at least one vertex and some extent on each axis, since the step between
// integers is a divisor below.
void ecrire_quantifie(const maillage &m, const std::string &chemin, quantification q) {
    sommet bas = m.sommets[0], haut = bas;
    for (const sommet &s : m.sommets)
        for (int k = 0; k < 3; ++k)
            bas[k] = std::min(bas[k], s[k]), haut[k] = std::max(haut[k], s[k]);
    // Signed types stop at 127 and 32767, leaving out -128 and -32768, so the range is symmetric
    // and a normalized value spans exactly -1 to 1.
    const double plus_grand =
        q.signe ? (q.octets == 1 ? 127 : 32767) : (q.octets == 1 ? 255 : 65535);
    // Signed values cover [-max, max] around the middle, unsigned ones [0, max] from the bottom.
    std::string donnees;
    sommet origine, echelle;
    for (int k = 0; k < 3; ++k) {
        // For an axis from 0 to 4 in signed bytes, the origin is 2 and one step is 2/127.
        // Normalized, the scale becomes 2, because the reader has already divided by 127;
        // otherwise the scale is the step itself. Unsigned bytes start at 0 with a step of 4/255.
        double etendue = haut[k] - bas[k];
        origine[k] = q.signe ? (bas[k] + haut[k]) / 2 : bas[k];
        double unite = (q.signe ? etendue / 2 : etendue) / plus_grand; // one integer step
        echelle[k] = q.normalise ? unite * plus_grand : unite;
    }
    // Three bytes are padded to 4 and three shorts, 6 bytes, to 8, because glTF requires vertex
    // attributes to be aligned on 4 bytes.
    const int pas = q.octets == 1 ? 4 : 8;
    for (const sommet &s : m.sommets) {
        std::string element;
        for (int k = 0; k < 3; ++k) {
            // The step is worked out again from the scale that goes into the file, so that
            // encoding inverts what a reader will apply.
            double unite = q.normalise ? echelle[k] / plus_grand : echelle[k];
            // Rounding to the nearest integer keeps the error within half a step, which is the
            // tolerance the test allows. On the signed axis from 0 to 4, the ends give -127 and
            // 127.
            long v = std::lround((s[k] - origine[k]) / unite);
            // The conversions keep the low bits, so one branch serves both signs: -127 becomes the
            // byte 0x81 and 255 the byte 0xFF, and the accessor's component type tells the reader
            // which is meant.
            if (q.octets == 1)
                element += char(v);
            else
                ajouter(element, std::uint16_t(v));
        }
        // Fills the element up to the stride with zeros; without this the next vertex would start
        // too early.
        element.resize(std::size_t(pas), '\0');
        donnees += element;
    }
    ecriture_gltf e;
    e.requises = R"("extensionsRequired":["KHR_mesh_quantization"],)"
                 R"("extensionsUsed":["KHR_mesh_quantization"],)";
    // The stride has to be declared because the elements are padded: by default a reader would
    // step 3 or 6 bytes from one vertex to the next instead of 4 or 8.
    int vue = e.vue(donnees, R"(,"byteStride":)" + std::to_string(pas));
    int pos = e.accesseur(accesseur_json(vue, q.type_composante, m.sommets.size(), "VEC3",
                                         q.normalise ? R"(,"normalized":true)" : ""));
    // Indices are narrowed to 16 bits, so the mesh must be small enough for them: a vertex number
    // above 65535 would wrap round to another vertex.
    std::vector<std::uint16_t> c;
    for (unsigned i : coins(m))
        c.push_back(std::uint16_t(i));
    int ind = e.accesseur(
        accesseur_json(e.vue(en_octets(c.data(), 2 * c.size())), "5123", c.size(), "SCALAR"));
    e.primitive = R"({"attributes":{"POSITION":)" + std::to_string(pos) + R"(},"indices":)" +
                  std::to_string(ind) + "}";
    // Six numbers of at most 24 characters and about 45 characters of JSON fit in 256; a longer
    // text would be cut by `snprintf` and no longer parse. 17 significant digits bring each double
    // back exactly.
    char n[256];
    std::snprintf(n, sizeof n,
                  R"({"mesh":0,"translation":[%.17g,%.17g,%.17g],"scale":[%.17g,%.17g,%.17g]})",
                  origine[0], origine[1], origine[2], echelle[0], echelle[1], echelle[2]);
    e.noeud = n;
    e.ecrire(chemin);
}

// EXT_meshopt_compression: the positions through the vertex codec (floats kept, or through
// the exponential filter), the indices through the triangle or the sequence codec; the fallback
// buffer left out.
// The exponential filter's encoder, one exponent a vector: meshoptimizer 0.22 (Debian 13) asks
// for that mode by name, 0.18 (Debian 12) has no other.
void encoder_exponentiel(unsigned char *destination, std::size_t n, const float *valeurs) {
#if MESHOPTIMIZER_VERSION >= 210
    // The stride of 12 is three 4-byte values, and 24 is the number of mantissa bits kept in each.
    // The output takes as much room as the floats, so the caller's buffer of 12 bytes a vertex
    // suffices.
    meshopt_encodeFilterExp(destination, n, 12, 24, valeurs, meshopt_EncodeExpSharedVector);
#else
    meshopt_encodeFilterExp(destination, n, 12, 24, valeurs);
#endif
}

// Encodes positions and indices separately, places both in buffer 0, then describes them through
// views of a buffer 1 that has a length but no data.
void ecrire_meshopt(const maillage &m, const std::string &chemin, bool exponentiel, bool sequence) {
    std::vector<float> p = flottants(m);
    std::vector<unsigned> c = coins(m);
    const std::size_t n = m.sommets.size();
    // The codecs write into a buffer of the worst-case size and return the size used. Each string
    // is therefore allocated at the bound and cut down once encoding is done.
    std::string sommets(meshopt_encodeVertexBufferBound(n, 12), '\0');
    std::vector<unsigned char> brut(12 * n);
    // The filter comes before the vertex codec because a reader undoes the two in the opposite
    // order: decode the bytes, then apply the filter. Either way there are 12 bytes a vertex to
    // encode.
    if (exponentiel)
        encoder_exponentiel(brut.data(), n, p.data());
    else
        std::memcpy(brut.data(), p.data(), brut.size());
    sommets.resize(meshopt_encodeVertexBuffer(reinterpret_cast<unsigned char *>(&sommets[0]),
                                              sommets.size(), brut.data(), n, 12));
    // Each codec has its own bound, so the choice made here must match the encoder called below
    // and the mode named in the view. The triangle codec takes indices by threes, while the
    // sequence codec takes a list of any length.
    std::string indices(sequence ? meshopt_encodeIndexSequenceBound(c.size(), n)
                                 : meshopt_encodeIndexBufferBound(c.size(), n),
                        '\0');
    auto *destination = reinterpret_cast<unsigned char *>(&indices[0]);
    indices.resize(
        sequence ? meshopt_encodeIndexSequence(destination, indices.size(), c.data(), c.size())
                 : meshopt_encodeIndexBuffer(destination, indices.size(), c.data(), c.size()));
    ecriture_gltf e;
    e.requises = R"("extensionsRequired":["EXT_meshopt_compression"],)"
                 R"("extensionsUsed":["EXT_meshopt_compression"],)";
    // The views point into the fallback buffer 1; their encoded bytes lie in buffer 0.
    auto compressee = [&](const std::string &octets, std::size_t debut, std::size_t longueur,
                          int pas, std::size_t nombre, const char *mode, const char *filtre) {
        // Taken before `vue` adds its padding, which is why the offset written below is rounded up
        // by hand.
        std::size_t place = e.octets.size();
        e.vue(octets); // reserves the bytes in buffer 0, its JSON replaced below
        std::ostringstream v;
        // The outer fields describe the decoded data, the inner ones the encoded bytes. The outer
        // stride is given for attributes only, since glTF does not allow one on index views. The
        // rounding must agree with the padding in `vue`: a place of 241 becomes 244, and 240 stays
        // 240.
        v << R"({"buffer":1,"byteOffset":)" << debut << R"(,"byteLength":)" << longueur
          << (std::string(mode) == "ATTRIBUTES" ? R"(,"byteStride":)" + std::to_string(pas) : "")
          << R"(,"extensions":{"EXT_meshopt_compression":{"buffer":0,"byteOffset":)"
          << (place + 3) / 4 * 4 << R"(,"byteLength":)" << octets.size() << R"(,"byteStride":)"
          << pas << R"(,"count":)" << nombre << R"(,"mode":")" << mode << R"(","filter":")"
          << filtre << R"("}}})";
        // The view just added is the last one, so replacing its text keeps the index, and the
        // bytes reserved in buffer 0 stay where they are.
        e.vues.back() = v.str();
        return int(e.vues.size() - 1);
    };
    // Once decoded, the positions would fill bytes 0 to 12n of the fallback buffer and the indices
    // follow straight after. The positions come first to be view 0, the one that the refusal tests
    // damage and expect in messages.
    int vs =
        compressee(sommets, 0, 12 * n, 12, n, "ATTRIBUTES", exponentiel ? "EXPONENTIAL" : "NONE");
    int vi = compressee(indices, 12 * n, 4 * c.size(), 4, c.size(),
                        sequence ? "INDICES" : "TRIANGLES", "NONE");
    // The accessor says float even with the exponential filter, because what the filter gives back
    // on reading is ordinary floats.
    int pos = e.accesseur(accesseur_json(vs, "5126", n, "VEC3"));
    int ind = e.accesseur(accesseur_json(vi, "5125", c.size(), "SCALAR"));
    e.primitive = R"({"attributes":{"POSITION":)" + std::to_string(pos) + R"(},"indices":)" +
                  std::to_string(ind) + "}";
    // The length covers both decoded views, 12 bytes a vertex and 4 an index, so that their ranges
    // fit. The buffer has no URI; the `fallback` mark tells a reader that its absence is intended.
    e.autres_tampons = R"(,{"byteLength":)" + std::to_string(12 * n + 4 * c.size()) +
                       R"(,"extensions":{"EXT_meshopt_compression":{"fallback":true}}})";
    e.ecrire(chemin);
}

// KHR_draco_mesh_compression as gltf-pipeline -d writes it: the mesh encoded whole, its
// accessors without views. Sequential and unquantized keeps every vertex and face as they were.
void ecrire_draco(const maillage &m, const std::string &chemin, bool quantifie) {
    // The builder has to know the number of faces before attributes are added, and gets its values
    // corner by corner instead of through an index list.
    draco::TriangleSoupMeshBuilder constructeur;
    constructeur.Start(int(m.faces.size()));
    int att = constructeur.AddAttribute(draco::GeometryAttribute::POSITION, 3, draco::DT_FLOAT32);
    std::vector<float> p = flottants(m);
    // Each pointer leads to three consecutive floats of `p`, those of one corner. A vertex shared
    // by several faces is therefore given several times, and `Finalize` merges the equal ones.
    for (std::size_t f = 0; f < m.faces.size(); ++f)
        constructeur.SetAttributeValuesForFace(
            att, draco::FaceIndex(std::uint32_t(f)), &p[3 * std::size_t(m.faces[f][0])],
            &p[3 * std::size_t(m.faces[f][1])], &p[3 * std::size_t(m.faces[f][2])]);
    std::unique_ptr<draco::Mesh> mesh = constructeur.Finalize();
    // An `ASSERT` here leaves this function only, and the caller carries on; that is why the
    // variants test looks for a fatal failure after each writer.
    ASSERT_TRUE(mesh);
    draco::Encoder codeur;
    // 14 bits give 16383 steps, the figure used for this variant's tolerance. The other branch
    // leaves the floats unquantized and asks for the sequential method, so that the exact
    // comparison can hold.
    if (quantifie)
        codeur.SetAttributeQuantization(draco::GeometryAttribute::POSITION, 14);
    else
        codeur.SetEncodingMethod(draco::MESH_SEQUENTIAL_ENCODING);
    draco::EncoderBuffer tampon;
    ASSERT_TRUE(codeur.EncodeMeshToBuffer(*mesh, &tampon).ok());
    ecriture_gltf e;
    e.requises = R"("extensionsRequired":["KHR_draco_mesh_compression"],)"
                 R"("extensionsUsed":["KHR_draco_mesh_compression"],)";
    int vue = e.vue(en_octets(tampon.data(), tampon.size()));
    // The counts come from the Draco mesh and not from `m`, because merging equal corners can
    // change the number of points. Without a `bufferView`, the accessors only announce the type
    // and size of what the extension decodes to.
    e.accesseurs = {R"({"componentType":5126,"count":)" + std::to_string(mesh->num_points()) +
                        R"(,"type":"VEC3"})",
                    R"({"componentType":5125,"count":)" + std::to_string(3 * mesh->num_faces()) +
                        R"(,"type":"SCALAR"})"};
    // The two POSITION entries mean different things: the outer 0 is an accessor's index, the
    // inner number the attribute's unique id within the Draco data.
    e.primitive = R"({"attributes":{"POSITION":0},"indices":1,"extensions":)"
                  R"({"KHR_draco_mesh_compression":{"bufferView":)" +
                  std::to_string(vue) + R"(,"attributes":{"POSITION":)" +
                  std::to_string(mesh->attribute(att)->unique_id()) + "}}}}";
    e.ecrire(chemin);
}

// Runs the installed program, which reads `entree` from disk, so that file must have been written
// beforehand. On failure its error output goes into the test's message.
void gltfpack(const std::string &entree, const std::string &sortie,
              const std::vector<std::string> &options) {
    std::vector<std::string> arguments = options;
    arguments.insert(arguments.end(), {"-i", entree, "-o", sortie});
    fin_programme fin = lancer("/usr/bin/gltfpack", arguments, ".");
    ASSERT_EQ(fin.statut, 0) << fin.erreur;
}

// Vertices are held relative to the object's origin. Adding it back puts two objects in one frame,
// so they can be compared even if rounding gave them different origins.
std::vector<point> dans_la_source(const objet_lu &o) {
    std::vector<point> r;
    for (const point &p : o.sommets)
        r.push_back({p.x + o.origine.x, p.y + o.origine.y, p.z + o.origine.z});
    return r;
}

// Every point of `a` lies within `tolerance` (on each axis) of one of `b`.
void chacun_pres_d_un_autre(const std::vector<point> &a, const std::vector<point> &b,
                            double tolerance) {
    // Compares each point of `a` with those of `b` until one is near, which is affordable for
    // these small meshes. An empty `a` passes, and points of `b` with no counterpart go unnoticed,
    // so callers check both directions.
    for (std::size_t i = 0; i < a.size(); ++i) {
        bool trouve = std::any_of(b.begin(), b.end(), [&](const point &q) {
            return std::abs(a[i].x - q.x) <= tolerance && std::abs(a[i].y - q.y) <= tolerance &&
                   std::abs(a[i].z - q.z) <= tolerance;
        });
        ASSERT_TRUE(trouve) << "point " << i << " (" << a[i].x << ", " << a[i].y << ", " << a[i].z
                            << ") far from every other";
    }
}

// Centres reveal faces that join the right vertices in the wrong way, which comparing vertices
// alone would miss. The mean of three points each moved by at most t moves by at most t, so the
// vertices' tolerance applies unchanged.
std::vector<point> centres(const objet_lu &o) {
    std::vector<point> s = dans_la_source(o), c;
    for (const triangle &t : o.faces)
        c.push_back({(s[t.a].x + s[t.b].x + s[t.c].x) / 3, (s[t.a].y + s[t.b].y + s[t.c].y) / 3,
                     (s[t.a].z + s[t.b].z + s[t.c].z) / 3});
    return c;
}

struct cas_variante {
    const char *nom, *fichier;
    // Writes the variant of the given mesh at the given path; the gltfpack cases ignore the mesh
    // and convert the plain file found in the same folder.
    std::function<void(const maillage &, const std::string &)> ecrire;
    double tolerance; // 0: the same vertices and faces, hence the same car
};

// `courts_normalises` and `courts_entiers` share the type 5122 and store the same integers; they
// differ only in the `normalized` flag and the node's scale.
const quantification octets_normalises{"5120", 1, true, true},
    octets_entiers{"5121", 1, false, false}, courts_normalises{"5122", 2, true, true},
    courts_non_signes{"5123", 2, false, true}, courts_entiers{"5122", 2, true, false};

} // namespace

// The box with a radiator (its plates 0.1 apart), written plain and in each variant: each reads
// back as the plain file, to the vertex where nothing rounds it (the same car then), within the
// quantization's step where something does: every vertex and every face's centre within it of
// one of the plain file's, and the other way round.
TEST(gltf, chaque_variante_se_lit_comme_le_fichier_simple) {
    const maillage m = boite_et_radiateur();
    // Half a step of `pas` steps over the box's longest side (4), and a little for the
    // floats that carry the transforms.
    auto demi_pas = [](double pas) { return 4 / pas / 2 * 1.01 + 1e-6; };
    const std::string simple_gltf = "simple.gltf";
    // The options are captured by value because the inner lambda outlives this call. It expects
    // simple.gltf beside the output, hence the plain file is written before the loop over the
    // cases.
    auto par_gltfpack = [](std::vector<std::string> options) {
        return [options](const maillage &, const std::string &chemin) {
            std::string d = std::filesystem::path(chemin).parent_path().string();
            gltfpack(d + "/simple.gltf", chemin, options);
        };
    };
    using namespace std::placeholders;
    // The steps passed are the integers across the whole side: 2 * 127 for signed bytes, which run
    // from -127 to 127, and 255 for unsigned ones. For 255 the tolerance is 4 / 255 / 2 * 1.01 +
    // 1e-6, about 0.0079, well under the 0.1 between the radiator's plates.
    const cas_variante cas[] = {
        {"gltfpack (KHR_mesh_quantization)", "q.gltf", par_gltfpack({}), demi_pas(16383)},
        {"gltfpack -vpn (normalized)", "qn.gltf", par_gltfpack({"-vpn"}), demi_pas(16383)},
        {"gltfpack -c (EXT_meshopt_compression)", "c.gltf", par_gltfpack({"-c"}), demi_pas(16383)},
        {"gltfpack -cc, GLB", "c.glb", par_gltfpack({"-cc"}), demi_pas(16383)},
        {"meshopt, floats", "mf.gltf", std::bind(ecrire_meshopt, _1, _2, false, false), 0},
        {"meshopt, index sequence", "ms.gltf", std::bind(ecrire_meshopt, _1, _2, false, true), 0},
        {"meshopt, exponential filter", "me.gltf", std::bind(ecrire_meshopt, _1, _2, true, false),
         1e-6},
        {"Draco, sequential", "ds.gltf", std::bind(ecrire_draco, _1, _2, false), 0},
        {"Draco, 14 bits (gltf-pipeline -d)", "dq.gltf", std::bind(ecrire_draco, _1, _2, true),
         demi_pas(16383)},
        {"signed bytes, normalized", "b.gltf",
         std::bind(ecrire_quantifie, _1, _2, octets_normalises), demi_pas(2 * 127)},
        {"unsigned bytes", "ub.gltf", std::bind(ecrire_quantifie, _1, _2, octets_entiers),
         demi_pas(255)},
        {"signed shorts, normalized", "s.gltf",
         std::bind(ecrire_quantifie, _1, _2, courts_normalises), demi_pas(2 * 32767)},
        {"unsigned shorts, normalized", "us.gltf",
         std::bind(ecrire_quantifie, _1, _2, courts_non_signes), demi_pas(65535)},
        {"signed shorts", "se.gltf", std::bind(ecrire_quantifie, _1, _2, courts_entiers),
         demi_pas(2 * 32767)},
    };
    const std::string d = dossier_neuf("variantes");
    ecrire_simple(m, d + "/" + simple_gltf);
    const objet_lu simple = lire_objet(d + "/" + simple_gltf);
    ASSERT_EQ(simple.faces.size(), m.faces.size());
    // The reference for the lossless variants. Comparing with it point by point needs sampling
    // that depends only on the vertices, the faces and their order.
    const std::vector<point> voiture = echantillonner_surface(simple.sommets, simple.faces, 1065);
    for (const cas_variante &c : cas) {
        SCOPED_TRACE(c.nom);
        const std::string chemin = d + "/" + c.fichier;
        c.ecrire(m, chemin);
        // Stops a file that was not fully written from being read. The call looks at the whole
        // test so far, so after one fatal failure in a helper the later cases are written but not
        // read.
        if (::testing::Test::HasFatalFailure())
            continue;
        objet_lu o;
        try {
            o = lire_objet(chemin);
        } catch (const erreur_conversion &e) {
            ADD_FAILURE() << "refused: " << e.what();
            continue;
        }
        // The number of faces has to match even for rounded variants: quantization may move
        // vertices but must not drop or add triangles.
        ASSERT_EQ(o.faces.size(), simple.faces.size());
        // Equality is exact here, without a tolerance: the floats went through the codec
        // unchanged, so any difference means that vertices, faces or their order were altered.
        if (c.tolerance == 0) {
            std::vector<point> v = echantillonner_surface(o.sommets, o.faces, 1065);
            ASSERT_EQ(v.size(), voiture.size());
            for (std::size_t i = 0; i < v.size(); ++i)
                ASSERT_TRUE(v[i].x == voiture[i].x && v[i].y == voiture[i].y &&
                            v[i].z == voiture[i].z)
                    << "point " << i;
            continue;
        }
        // The first direction finds points that should not be there, the second points that were
        // lost; the same pair is then made for the centres.
        chacun_pres_d_un_autre(dans_la_source(o), dans_la_source(simple), c.tolerance);
        chacun_pres_d_un_autre(dans_la_source(simple), dans_la_source(o), c.tolerance);
        chacun_pres_d_un_autre(centres(o), centres(simple), c.tolerance);
        chacun_pres_d_un_autre(centres(simple), centres(o), c.tolerance);
    }
}

namespace {

struct cas_refus_gltf {
    const char *nom;
    std::function<std::string(const std::string &dossier)> ecrire; // the file to read
    // The whole message, compared for equality, so a change of wording in the reader has to be
    // repeated here.
    std::string raison;
};

// A small plain scene whose JSON `modifier` edits before it is written.
std::string scene_modifiee(const std::string &dossier, const std::string &nom,
                           const std::function<void(std::string &)> &modifier) {
    // Starts from a file that reads correctly and edits only its text, so that a refusal can be
    // put down to the edit. The .bin beside it is left as written.
    std::string chemin = dossier + "/" + nom;
    ecrire_simple(boite(1, 1, 1), chemin);
    std::string t = lire_texte(chemin);
    modifier(t);
    ecrire_texte(chemin, t);
    return chemin;
}

// Replaces the first occurrence only, so patterns are chosen to meet the intended object first.
// The assertion catches a pattern that no longer matches the writer's text, which would otherwise
// leave the file unedited.
void remplacer(std::string &t, const std::string &avant, const std::string &apres) {
    std::size_t i = t.find(avant);
    ASSERT_NE(i, std::string::npos) << avant;
    t.replace(i, avant.size(), apres);
}

void refuse_gltf(const cas_refus_gltf &c, const std::string &d) {
    SCOPED_TRACE(c.nom);
    // Writing stays outside the `try`, so an error raised while preparing the file is not mistaken
    // for the refusal expected from the reader.
    std::string chemin = c.ecrire(d);
    try {
        lire_objet(chemin);
        ADD_FAILURE() << "accepted";
    } catch (const erreur_conversion &e) {
        EXPECT_EQ(e.what(), c.raison);
    }
}

} // namespace

// What the compressed variants and the extensions may get wrong, refused with the reason.
TEST(gltf, une_extension_inconnue_ou_des_donnees_compressees_fausses_sont_refusees) {
    const std::string d = dossier_neuf("refus_extensions");
    const maillage m = boite_et_radiateur();
    const cas_refus_gltf cas[] = {
        {"required extension unknown",
         [](const std::string &d) {
             // A known extension stands first in the list, so the message has to pass over it and
             // name only the unknown one.
             return scene_modifiee(d, "a.gltf", [](std::string &t) {
                 remplacer(t, R"("scene":0)",
                           R"("extensionsRequired":["KHR_mesh_quantization","EXT_inconnue"],)"
                           R"("scene":0)");
             });
         },
         "extension requise non prise en charge : EXT_inconnue"},
        {"meshopt data cut short",
         [&](const std::string &d) {
             ecrire_meshopt(m, d + "/b.gltf", false, false);
             std::string t = lire_texte(d + "/b.gltf");
             // The pattern includes `{"buffer` to pass over the extension's name in the required
             // list and in the fallback buffer, both written earlier. The search thus lands on the
             // compressed part of view 0.
             std::size_t i =
                 t.find(R"("byteLength":)", t.find("EXT_meshopt_compression\":{\"buffer"));
             // The old number becomes the value of an unused key "x", which shortens the data to 1
             // byte and keeps the JSON valid without having to know the encoded length.
             t.replace(i, std::strlen(R"("byteLength":)"), R"("byteLength":1,"x":)");
             ecrire_texte(d + "/b.gltf", t);
             return d + "/b.gltf";
         },
         "vue 0 (meshoptimizer) : données illisibles (code -2)"},
        {"meshopt stride the codec does not take",
         [&](const std::string &d) {
             ecrire_meshopt(m, d + "/c.gltf", false, false);
             std::string t = lire_texte(d + "/c.gltf");
             // Including `"count"` singles out the extension's stride; the outer one is also 12
             // but is followed by `"extensions"`.
             remplacer(t, R"("byteStride":12,"count")", R"("byteStride":6,"count")");
             ecrire_texte(d + "/c.gltf", t);
             return d + "/c.gltf";
         },
         "vue 0 (meshoptimizer) : pas de 6 octets"},
        {"meshopt view read from the absent fallback",
         [&](const std::string &d) {
             ecrire_meshopt(m, d + "/e.gltf", false, false);
             std::string t = lire_texte(d + "/e.gltf");
             // Renames the keys but keeps the nesting, so the closing braces still match. View 0
             // becomes a plain view of buffer 1, which has no data.
             remplacer(t, R"("extensions":{"EXT_meshopt_compression":{"buffer":0)",
                       R"("x":{"y":{"z":0)");
             ecrire_texte(d + "/e.gltf", t);
             return d + "/e.gltf";
         },
         "positions (accesseur 0) : tampon 1 absent du fichier"},
        {"Draco bytes that are not Draco",
         [&](const std::string &d) {
             ecrire_draco(m, d + "/f.gltf", true);
             std::string bin = lire_texte(d + "/f.bin");
             // The length does not change, so the size checks still hold and it is the Draco
             // decoder that rejects the content.
             std::fill(bin.begin(), bin.end(), 'x');
             ecrire_texte(d + "/f.bin", bin);
             return d + "/f.gltf";
         },
         "maillage 0 (Draco) : illisible (Not a Draco file.)"},
        {"Draco attribute that is not there",
         [&](const std::string &d) {
             ecrire_draco(m, d + "/g.gltf", true);
             std::string t = lire_texte(d + "/g.gltf");
             // The two closing braces distinguish the extension's attribute list from the
             // primitive's own, where a single brace is followed by a comma.
             remplacer(t, R"("attributes":{"POSITION":0}})", R"("attributes":{"POSITION":7}})");
             ecrire_texte(d + "/g.gltf", t);
             return d + "/g.gltf";
         },
         "maillage 0 (Draco) : pas d'attribut 7 de trois composantes pour les positions"},
        {"positions as 32-bit integers",
         [](const std::string &d) {
             // Both types take 4 bytes, so sizes and offsets remain right and only the type can
             // cause the refusal. The first match is accessor 0, the positions.
             return scene_modifiee(d, "h.gltf", [](std::string &t) {
                 remplacer(t, R"("componentType":5126)", R"("componentType":5125)");
             });
         },
         "maillage 0 : positions autres que trois nombres (flottants, ou entiers de 8 ou 16 bits)"},
        {"byteLength past the file",
         [](const std::string &d) {
             // The pattern starts with the quote that closes the URI, so it finds the buffer's
             // length and not a view's. Putting a 1 before 432 gives 1432.
             return scene_modifiee(d, "i.gltf", [](std::string &t) {
                 remplacer(t, R"(","byteLength":)", R"(","byteLength":1)");
             });
         },
         "tampon 0 : 432 octets, moins que son byteLength (1432)"},
    };
    // The cases share one folder, so each writes under a letter of its own.
    for (const cas_refus_gltf &c : cas)
        refuse_gltf(c, d);
}

// A name from the file shown in a message is cut and stripped of control bytes: a 10 MB URI
// of escape sequences gives a line a terminal shows as it is.
TEST(gltf, un_message_ne_porte_ni_uri_immense_ni_octet_de_controle) {
    const std::string d = dossier_neuf("messages");
    // 10 << 20 is 10485760 characters, a multiple of 4, so as base64 it is well formed until the
    // test adds something to it.
    const std::string immense(10 << 20, 'A');
    // The doubled backslashes put JSON escapes in the file; they become control bytes only once
    // the JSON is parsed.
    const std::string controle = std::string("\\u001b[31m\\u0007") + immense;
    const cas_refus_gltf cas[] = {
        {"bad data: URI of 10 MB",
         [&](const std::string &d) {
             // The "!" comes after 10485760 valid characters, so counting from 1 it is the
             // character 10485761 that the message gives.
             return scene_modifiee(d, "a.gltf", [&](std::string &t) {
                 remplacer(t, R"("uri":"a.bin")",
                           R"("uri":"data:application/octet-stream;base64,)" + immense + "!\"");
             });
         },
         "tampon 0 : URI data: mal formée (caractère 10485761 hors de base64)"},
        {"file name of control bytes",
         [&](const std::string &d) {
             // Each of the two control bytes must show as "?", while the printable "[31m" between
             // them stays, and the long run of letters ends in an ellipsis.
             return scene_modifiee(d, "b.gltf", [&](std::string &t) {
                 remplacer(t, R"("uri":"b.bin")", "\"uri\":\"" + controle + "\"");
             });
         },
         "tampon 0 : « ?[31m?AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA… » "
         "introuvable dans le dossier du modèle"},
        {"extension of 10 MB",
         [&](const std::string &d) {
             return scene_modifiee(d, "c.gltf", [&](std::string &t) {
                 remplacer(t, R"("scene":0)",
                           "\"extensionsRequired\":[\"\\u001b" + immense + "\"],\"scene\":0");
             });
         },
         "extension requise non prise en charge : "
         "?AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA…"},
    };
    for (const cas_refus_gltf &c : cas)
        refuse_gltf(c, d);
}

namespace {

// The plain box in `dossier`/m.gltf, its buffer named `uri`; the buffer's bytes written at
// `dossier`/`bin` when that is not empty. Its byteLength is that of `longueur_de` when named.
std::string scene_nommant(const std::string &dossier, const std::string &uri,
                          const std::string &bin, const std::string &longueur_de = "") {
    // Writes the usual pair m.gltf and m.bin, moves or removes the buffer, then rewrites the URI.
    // The place of the file and the name given to it are thus set independently, and a test can
    // make them disagree.
    std::string chemin = dossier + "/m.gltf";
    ecrire_simple(boite(1, 1, 1), chemin);
    std::string t = lire_texte(chemin);
    if (!bin.empty()) {
        std::filesystem::create_directories(
            std::filesystem::path(dossier + "/" + bin).parent_path());
        std::filesystem::rename(dossier + "/m.bin", dossier + "/" + bin);
    } else {
        // Without this the buffer would still lie beside the model, though the test means to have
        // none there.
        std::filesystem::remove(dossier + "/m.bin");
    }
    std::string uri_json;
    // Escapes the quote and the backslash for JSON. Percent signs are left alone, since decoding
    // them is the reader's task.
    for (char c : uri)
        uri_json += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
    remplacer(t, R"("uri":"m.bin")", "\"uri\":\"" + uri_json + "\"");
    if (!longueur_de.empty()) {
        // The search starts at the URI to reach the buffer's own length, then replaces up to the
        // brace that closes the buffer. With the target's real size announced, a wrong length
        // cannot be the reason for the refusal.
        std::size_t i = t.find(R"("byteLength":)", t.find("\"uri\""));
        std::size_t fin = t.find('}', i);
        t.replace(i, fin - i,
                  R"("byteLength":)" + std::to_string(std::filesystem::file_size(longueur_de)));
    }
    ecrire_texte(chemin, t);
    return chemin;
}

struct cas_uri {
    const char *nom, *uri, *bin; // bin: where the buffer lies under the model's folder
    // Runs before the scene is written, so the folders and links that a path goes through are
    // already there; null when nothing is needed.
    std::function<void(const std::string &dossier)> preparer;
    const char *raison; // nullptr: read
};

} // namespace

// A buffer's URI names a file inside the model's folder, percent-encoded or not; none may
// lead out of it, whatever the way, and the byteLength of a file outside does not help.
TEST(gltf, un_tampon_se_lit_dans_le_dossier_du_modele_et_nulle_part_ailleurs) {
    // The inner lambda copies both pointers, which lead to string literals. A relative target is
    // resolved from the link's own folder, so "vrai" may be named before `scene_nommant` creates
    // it.
    auto lien = [](const char *vers, const char *nom) {
        return [=](const std::string &d) {
            std::filesystem::create_directory_symlink(vers, d + "/" + nom);
        };
    };
    auto lien_fichier = [](const char *vers, const char *nom) {
        return [=](const std::string &d) { std::filesystem::create_symlink(vers, d + "/" + nom); };
    };
    // For the percent-encoded "..", dehors.bin really exists outside the folder with the right
    // length, so the refusal can only come from where it lies. Messages quote the URI as written
    // in the file, not its decoded form.
    const cas_uri cas[] = {
        {"beside it", "m.bin", "m.bin", nullptr, nullptr},
        {"in a subfolder, percent-encoded", "sous%20dossier/%C3%A9t%C3%A9.bin",
         "sous dossier/été.bin", nullptr, nullptr},
        {"through a link that stays inside", "lien/m.bin", "vrai/m.bin", lien("vrai", "lien"),
         nullptr},
        {"'..' back inside", "vrai/../m.bin", "m.bin",
         [](const std::string &d) { std::filesystem::create_directory(d + "/vrai"); }, nullptr},
        {"'..' out of the folder", "../../../../../../../../etc/passwd", "", nullptr,
         "tampon 0 : « ../../../../../../../../etc/passwd » sort du dossier du modèle"},
        {"percent-encoded '..'", "%2E%2E/dehors.bin", "../dehors.bin", nullptr,
         "tampon 0 : « %2E%2E/dehors.bin » sort du dossier du modèle"},
        {"absolute path", "/etc/passwd", "", nullptr,
         "tampon 0 : « /etc/passwd » est un chemin absolu : seuls les fichiers du dossier du "
         "modèle sont lus"},
        {"a scheme", "file:///etc/passwd", "", nullptr,
         "tampon 0 : « file:///etc/passwd » n'est pas un fichier local"},
        {"a linked folder that leads out", "etc/passwd", "", lien("/etc", "etc"),
         "tampon 0 : « etc/passwd » sort du dossier du modèle"},
        {"a linked file that leads out", "passwd.bin", "",
         lien_fichier("/etc/passwd", "passwd.bin"),
         "tampon 0 : « passwd.bin » sort du dossier du modèle"},
        {"the folder itself", ".", "", nullptr, "tampon 0 : « . » sort du dossier du modèle"},
    };
    for (const cas_uri &c : cas) {
        SCOPED_TRACE(c.nom);
        // The model sits one level down, so "../dehors.bin" leaves its folder yet stays inside the
        // test's own.
        const std::string d = dossier_neuf("uri") + "/modele";
        std::filesystem::create_directories(d);
        if (c.preparer)
            c.preparer(d);
        // An empty `bin` means the case has no buffer of its own, and the size of /etc/passwd is
        // then announced in its place.
        std::string chemin = scene_nommant(d, c.uri, c.bin, c.bin[0] ? "" : "/etc/passwd");
        try {
            objet_lu o = lire_objet(chemin);
            EXPECT_EQ(c.raison, nullptr) << "accepted";
            EXPECT_EQ(o.faces.size(), 12u);
        } catch (const erreur_conversion &e) {
            // If the case should have been read, "read" is compared with the message; they differ,
            // so the failure shows both.
            EXPECT_EQ(c.raison == nullptr ? "read" : c.raison, std::string(e.what()));
        }
    }
}

// A buffer missing beside the model is missing, even where the current folder has one of
// that name.
TEST(gltf, un_tampon_absent_n_est_pas_pris_dans_le_dossier_courant) {
    const std::string d = dossier_neuf("courant");
    std::filesystem::create_directory(d + "/modele");
    // Moves the buffer up into `d`, which is also the folder the program is started from. A reader
    // that resolved "m.bin" from the current folder would find it there, with the right length.
    scene_nommant(d + "/modele", "m.bin", "../m.bin");
    fin_programme fin = lancer(OUTIL_CONVERTIR, {"modele/m.gltf", "voiture1.txt"}, d);
    EXPECT_EQ(fin.statut, 1);
    EXPECT_EQ(fin.erreur, "modele/m.gltf : tampon 0 : « m.bin » introuvable dans le dossier du "
                          "modèle\n");
    // A refused input must not leave an output file behind, not even an empty one.
    EXPECT_FALSE(std::filesystem::exists(d + "/voiture1.txt"));
}

// Every file the reading opens is input: the output may be none of them, by any name, and is
// left as it was; a GLB's external buffer counts too.
TEST(gltf, la_sortie_ne_peut_etre_un_tampon_du_modele) {
    struct cas_sortie {
        const char *nom, *modele, *sortie;
        const char *lien; // a hard link to the buffer made under this name first
    };
    const cas_sortie cas[] = {
        {"the buffer", "m.gltf", "m.bin", nullptr},
        {"the buffer by another path", "m.gltf", "./sous/../m.bin", nullptr},
        {"the buffer through a hard link", "m.gltf", "lien.bin", "lien.bin"},
        {"a GLB's external buffer", "m.glb", "m.bin", nullptr},
    };
    for (const cas_sortie &c : cas) {
        SCOPED_TRACE(c.nom);
        const std::string d = dossier_neuf("sortie");
        // The path "./sous/../m.bin" resolves only if `sous` exists.
        std::filesystem::create_directory(d + "/sous");
        std::string chemin = scene_nommant(d, "m.bin", "m.bin");
        if (std::string(c.modele) == "m.glb") {
            // The same JSON in a GLB without its own chunk.
            std::string json = lire_texte(chemin);
            // A GLB chunk must have a length that is a multiple of 4, and spaces are the padding
            // that JSON tolerates at its end.
            while (json.size() % 4)
                json += ' ';
            std::string glb = "glTF";
            ajouter(glb, std::uint32_t(2));
            // The total length covers the 12-byte header, the 8 bytes that introduce the chunk,
            // and the padded JSON, hence 20 + its size.
            ajouter(glb, std::uint32_t(20 + json.size()));
            ajouter(glb, std::uint32_t(json.size()));
            glb += "JSON" + json;
            ecrire_texte(d + "/m.glb", glb);
        }
        if (c.lien)
            std::filesystem::create_hard_link(d + "/m.bin", d + "/" + c.lien);
        // Read before the program runs; comparing afterwards shows that the refusal came before
        // anything was written to the buffer, including through the hard link.
        const std::string avant = lire_texte(d + "/m.bin");
        fin_programme fin = lancer(OUTIL_CONVERTIR, {c.modele, c.sortie}, d);
        EXPECT_EQ(fin.statut, 1);
        EXPECT_NE(fin.erreur.find("c'est un fichier que l'entrée lit"), std::string::npos)
            << fin.erreur;
        EXPECT_EQ(lire_texte(d + "/m.bin"), avant);
    }
}

// The reading's budget counts each file once, however many buffers name it: 40 buffers of
// one 1 MB file cost the model and that file.
TEST(gltf, le_budget_compte_chaque_fichier_une_fois) {
    const std::string d = dossier_neuf("budget");
    std::string bin(1 << 20, '\0');
    ecrire_texte(d + "/m.bin", bin);
    ecrire_texte(d + "/autre.bin", bin);
    std::string tampons;
    // Even buffers say "./m.bin" and odd ones "m.bin", so counting by spelling instead of by file
    // would give one too many.
    for (int i = 0; i < 40; ++i)
        tampons += std::string(i ? "," : "") + R"({"uri":")" + (i % 2 ? "m.bin" : "./m.bin") +
                   R"(","byteLength":1048576})";
    tampons += R"(,{"uri":"autre.bin","byteLength":1048576})";
    ecrire_texte(d + "/m.gltf", R"({"asset":{"version":"2.0"},"buffers":[)" + tampons + "]}");
    const std::vector<std::string> lus = fichiers_lus(d + "/m.gltf");
    // The model, m.bin and autre.bin: 41 buffers, but three files. The second .bin shows that
    // distinct files of equal content still count separately.
    ASSERT_EQ(lus.size(), 3u);
    EXPECT_EQ(lus[0], d + "/m.gltf");
    entree_verifiee entree = verifier_entree(d + "/m.gltf");
    std::uint64_t contenu = std::filesystem::file_size(d + "/m.gltf") + 2 * bin.size();
    // The limit is 512 MiB plus 8 bytes for each byte of content. The two buffers add 16 MiB, and
    // the JSON 8 times its size; counting all 41 buffers would add 328 MiB instead.
    EXPECT_EQ(limites_pour(entree).memoire, (512ull << 20) + 8 * contenu);
}

// glTF 1.0's binary form (KHR_binary_glTF): the JSON as content, the buffer as the body. Each
// real 1.0 model of assimp's, made binary, reads as its text; the one assimp ships binary is
// cut short of its buffer, and refused so.
TEST(gltf, un_gltf_1_0_binaire_se_lit_comme_son_texte) {
    const std::string modeles = "/usr/share/assimp/models/glTF/"; // assimp-testmodels
    const std::pair<const char *, const char *> cas[] = {
        {"TwoBoxes/TwoBoxes.gltf", "TwoBoxes/Box.bin"},
        {"CesiumMilkTruck/CesiumMilkTruck.gltf", "CesiumMilkTruck/CesiumMilkTruck.bin"},
    };
    const std::string d = dossier_neuf("gltf1");
    for (const auto &c : cas) {
        SCOPED_TRACE(c.first);
        nlohmann::json j = nlohmann::json::parse(lire_texte(modeles + c.first));
        ASSERT_EQ(j["buffers"].size(), 1u);
        // In glTF 1.0 `buffers` is an object keyed by name, not an array, so the single buffer is
        // reached through its first key.
        const std::string nom = j["buffers"].begin().key();
        nlohmann::json tampon = j["buffers"][nom];
        tampon.erase("uri");
        // "binary_glTF" is the name the extension reserves for the buffer held in the body. The
        // rest of the description, its byteLength included, is kept; only the URI goes.
        j["buffers"] = {{"binary_glTF", tampon}};
        // Every view can be redirected without looking at its old target because the model has a
        // single buffer, as asserted above.
        for (auto &v : j["bufferViews"])
            v["buffer"] = "binary_glTF";
        std::string contenu = j.dump(), corps = lire_texte(modeles + c.second);
        std::string glb = "glTF";
        ajouter(glb, std::uint32_t(1));
        // The header is five 4-byte fields: magic, version, total length, content length and
        // content format. The body starts at 20 plus the JSON's length, so the content length must
        // be that of the text exactly as dumped.
        ajouter(glb, std::uint32_t(20 + contenu.size() + corps.size()));
        ajouter(glb, std::uint32_t(contenu.size()));
        ajouter(glb, std::uint32_t(0)); // JSON
        glb += contenu + corps;
        ecrire_texte(d + "/m.glb", glb);
        const objet_lu texte = lire_objet(modeles + c.first), binaire = lire_objet(d + "/m.glb");
        ASSERT_EQ(binaire.sommets.size(), texte.sommets.size());
        ASSERT_EQ(binaire.faces.size(), texte.faces.size());
        // Equality is exact and in order, since both forms hold the same floats and only the
        // container differs.
        for (std::size_t i = 0; i < texte.sommets.size(); ++i)
            ASSERT_TRUE(binaire.sommets[i].x == texte.sommets[i].x &&
                        binaire.sommets[i].y == texte.sommets[i].y &&
                        binaire.sommets[i].z == texte.sommets[i].z)
                << i;
    }
    try {
        lire_objet(modeles + "BoxTextured-glTF-Binary/BoxTextured.glb");
        ADD_FAILURE() << "accepted";
    } catch (const erreur_conversion &e) {
        // The file ends 33 bytes before its declared length (13790 - 13757), so the message must
        // give both numbers.
        EXPECT_STREQ(e.what(), "tampon 0 : 13757 octets, moins que son byteLength (13790)");
    }
}
