/*
 * Reads typed values out of parsed JSON for the readers of both glTF versions, and turns a
 * malformed one into an `erreur_conversion` that starts with the caller's description of the
 * place. The typed readers go through `membre`, which tells an absent member from a present one:
 * absence gives a default, while a wrong type throws. References and pointers they return lead
 * into the document, which must outlive them. The node transformation is built on the same helpers
 * and always ends as one matrix of 16 numbers, column by column.
 */
#include "lecture_gltf_json.h"

#include "erreur.h"

#include <cmath>

namespace gltf {

std::string du_noeud(int n) {
    return "nœud " + std::to_string(n) + " : ";
}

// Makes text from the input fit for an error message: control characters become "?" and anything
// beyond 60 bytes is cut and marked with an ellipsis.
std::string cite(const std::string &nom) {
    std::string r;
    for (std::size_t i = 0; i < nom.size() && i < 60; ++i) {
        unsigned char c = static_cast<unsigned char>(nom[i]);
        r += c < 0x20 || c == 0x7f ? '?' : char(c);
    }
    // A cut in the middle of a UTF-8 sequence leaves its lead bytes out.
    if (nom.size() > 60) {
        // Removes the trailing continuation bytes, then their lead byte. A last character of
        // several bytes goes even if it was whole, which spares working out its length.
        while (!r.empty() && (static_cast<unsigned char>(r.back()) & 0xC0) == 0x80)
            r.pop_back();
        if (!r.empty() && static_cast<unsigned char>(r.back()) >= 0xC0)
            r.pop_back();
        r += "…";
    }
    return r;
}

// Null also when `o` is not an object, so calls can be chained without testing each level. A
// member whose value is JSON null does count as present.
const json *membre(const json &o, const char *cle) {
    if (!o.is_object())
        return nullptr;
    auto i = o.find(cle);
    return i == o.end() ? nullptr : &*i;
}

std::uint64_t naturel(const json &o, const char *cle, std::uint64_t defaut,
                      const std::string &ici) {
    const json *v = membre(o, cle);
    if (v == nullptr)
        return defaut;
    if (v->is_number_unsigned())
        return v->get<std::uint64_t>();
    // 5126.0 is 5126: some writers put every number as a real.
    if (v->is_number_float()) {
        double d = v->get<double>();
        // The bound lies just under 2^64, about 1.845e19, so the cast is defined; NaN fails the
        // first comparison. 2.5 and -1.0 fall through to the error.
        if (d >= 0 && d < 1.8e19 && std::floor(d) == d)
            return std::uint64_t(d);
    }
    throw erreur_conversion(ici + "« " + cle + " » n'est pas un entier positif ou nul");
}

std::string chaine(const json &o, const char *cle, const std::string &defaut,
                   const std::string &ici) {
    const json *v = membre(o, cle);
    if (v == nullptr)
        return defaut;
    if (!v->is_string())
        throw erreur_conversion(ici + "« " + cle + " » n'est pas une chaîne");
    return v->get<std::string>();
}

bool booleen(const json &o, const char *cle, const std::string &ici) {
    const json *v = membre(o, cle);
    if (v == nullptr)
        return false;
    if (!v->is_boolean())
        throw erreur_conversion(ici + "« " + cle + " » n'est pas un booléen");
    return v->get<bool>();
}

const json &tableau(const json &o, const char *cle, const std::string &ici) {
    // Static, because the function returns a reference that must still be valid after the call.
    static const json vide = json::array();
    return membre(o, cle) == nullptr ? vide : tableau_requis(o, cle, ici);
}

const json &tableau_requis(const json &o, const char *cle, const std::string &ici) {
    const json *v = membre(o, cle);
    if (v == nullptr || !v->is_array())
        throw erreur_conversion(ici + "« " + cle + " » n'est pas un tableau");
    return *v;
}

namespace {

// An array of exactly n finite numbers, or false when the member is absent.
bool nombres(const json &o, const char *cle, std::size_t n, double *sortie,
             const std::string &erreur) {
    const json *v = membre(o, cle);
    if (v == nullptr)
        return false;
    if (!v->is_array() || v->size() != n)
        throw erreur_conversion(erreur);
    for (std::size_t i = 0; i < n; ++i) {
        const json &x = (*v)[i];
        if (!x.is_number() || !std::isfinite(x.get<double>()))
            throw erreur_conversion(erreur);
        sortie[i] = x.get<double>();
    }
    return true;
}

} // namespace

matrice4 transformation(const json &noeud, const std::string &ici) {
    matrice4 m;
    const json *matrice = membre(noeud, "matrix");
    std::string n = matrice != nullptr && matrice->is_array() ? std::to_string(matrice->size())
                                                              : std::string("?");
    // A matrix takes precedence: translation, rotation and scale are then not even read. Its
    // numbers are copied in glTF's order, column by column, the layout built below.
    if (nombres(noeud, "matrix", 16, m.data(), ici + "matrice de " + n + " nombres"))
        return m;
    // The identity values, which `nombres` leaves untouched when a member is absent. The
    // quaternion is in the order x, y, z, w.
    double t[3] = {0, 0, 0}, e[3] = {1, 1, 1}, q[4] = {0, 0, 0, 1};
    const std::string trs = ici + "translation, rotation ou échelle mal formée";
    nombres(noeud, "translation", 3, t, trs);
    nombres(noeud, "scale", 3, e, trs);
    nombres(noeud, "rotation", 4, q, trs);
    double norme = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    // Written as a negation so that NaN is refused too. The division below needs a finite norm
    // above zero.
    if (!(norme > 0) || !std::isfinite(norme))
        throw erreur_conversion(ici + "rotation nulle");
    // Normalised, so a rotation need not have length 1. For (0, 0, 1, 1) the norm is 1.414 and z =
    // w = 0.707, which makes the first column of `r` (0, 1, 0): a quarter turn about z.
    double x = q[0] / norme, y = q[1] / norme, z = q[2] / norme, w = q[3] / norme;
    // T * R * S, column by column.
    double r[9] = {1 - 2 * (y * y + z * z), 2 * (x * y + z * w),     2 * (x * z - y * w),
                   2 * (x * y - z * w),     1 - 2 * (x * x + z * z), 2 * (y * z + x * w),
                   2 * (x * z + y * w),     2 * (y * z - x * w),     1 - 2 * (x * x + y * y)};
    // Clears the bottom row, whose first three entries, 3, 7 and 11, are not written afterwards.
    m = {};
    for (int c = 0; c < 3; ++c)
        for (int l = 0; l < 3; ++l)
            m[std::size_t(c * 4 + l)] = r[c * 3 + l] * e[c];
    m[12] = t[0];
    m[13] = t[1];
    m[14] = t[2];
    m[15] = 1;
    return m;
}

// The number of values in one element, so a MAT3 counts 9. An unknown type gives 0, which the
// caller has to deal with.
int composantes(const std::string &type) {
    const std::pair<const char *, int> types[] = {{"SCALAR", 1}, {"VEC2", 2}, {"VEC3", 3},
                                                  {"VEC4", 4},   {"MAT2", 4}, {"MAT3", 9},
                                                  {"MAT4", 16}};
    for (const auto &t : types)
        if (type == t.first)
            return t.second;
    return 0;
}

// A document without a version is taken for 1.0. The number 1 becomes "1.0" as well, and another
// number is returned as JSON writes it.
std::string version(const json &document) {
    const json *asset = membre(document, "asset");
    const json *v = asset != nullptr ? membre(*asset, "version") : nullptr;
    if (v == nullptr)
        return "1.0";
    if (v->is_string())
        return v->get<std::string>();
    if (v->is_number()) // glTF 1.0 files wrote it as a number too
        return v->get<double>() == 1 ? "1.0" : v->dump();
    throw erreur_conversion("« asset.version » n'est pas une chaîne");
}

} // namespace gltf
