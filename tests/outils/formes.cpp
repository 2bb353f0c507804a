#include "formes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

std::vector<sommet> sphere_fibonacci(int n, double r) {
    std::vector<sommet> points;
    for (int i = 0; i < n; ++i) {
        double z = 1 - 2 * (i + 0.5) / n, rayon = std::sqrt(1 - z * z), a = i * 2.399963229728653;
        points.push_back({r * rayon * std::cos(a), r * rayon * std::sin(a), r * z});
    }
    return points;
}

void ajouter_quadrilatere(maillage &m, sommet o, sommet u, sommet v, int coupes) {
    int base = int(m.sommets.size());
    for (int i = 0; i <= coupes; ++i)
        for (int j = 0; j <= coupes; ++j) {
            double a = double(i) / coupes, b = double(j) / coupes;
            m.sommets.push_back({o[0] + a * u[0] + b * v[0], o[1] + a * u[1] + b * v[1],
                                 o[2] + a * u[2] + b * v[2]});
        }
    auto s = [&](int i, int j) { return base + i * (coupes + 1) + j; };
    for (int i = 0; i < coupes; ++i)
        for (int j = 0; j < coupes; ++j) {
            m.faces.push_back({s(i, j), s(i + 1, j), s(i + 1, j + 1)});
            m.faces.push_back({s(i, j), s(i + 1, j + 1), s(i, j + 1)});
        }
}

namespace {

std::string nombre(double v) {
    char t[64];
    std::snprintf(t, sizeof t, "%.17g", v);
    return t;
}

std::string ligne(const sommet &p) {
    return nombre(p[0]) + " " + nombre(p[1]) + " " + nombre(p[2]) + "\n";
}

std::string base64(const std::string &octets) {
    const char *alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string r;
    for (std::size_t i = 0; i < octets.size(); i += 3) {
        std::size_t n = std::min<std::size_t>(3, octets.size() - i);
        std::uint32_t bloc = 0;
        for (std::size_t k = 0; k < 3; ++k)
            bloc = bloc << 8 | (k < n ? std::uint8_t(octets[i + k]) : 0u);
        for (std::size_t k = 0; k < 4; ++k)
            r += k <= n ? alphabet[(bloc >> (18 - 6 * k)) & 63] : '=';
    }
    return r;
}

template <typename T> void ajouter(std::string &octets, T v) {
    char t[sizeof v];
    std::memcpy(t, &v, sizeof v);
    octets.append(t, sizeof v);
}

template <typename T> std::string en_binaire(const std::vector<T> &v) {
    std::string o;
    for (T x : v)
        ajouter(o, x);
    return o;
}

} // namespace

std::string gltf_scene(const std::vector<sommet> &sommets,
                       const std::vector<primitive_gltf> &primitives, const std::string &noeuds,
                       const std::string &racines, bool binaire) {
    std::string tampon;
    for (const sommet &s : sommets)
        for (double c : s)
            ajouter(tampon, float(c));
    std::ostringstream vues, acces, prims;
    vues << R"({"buffer":0,"byteOffset":0,"byteLength":)" << tampon.size() << "}";
    acces << R"({"bufferView":0,"componentType":5126,"type":"VEC3","count":)" << sommets.size()
          << "}";
    for (std::size_t k = 0; k < primitives.size(); ++k) {
        std::size_t debut = tampon.size();
        for (int i : primitives[k].indices)
            ajouter(tampon, std::uint32_t(i));
        vues << R"(,{"buffer":0,"byteOffset":)" << debut << R"(,"byteLength":)"
             << tampon.size() - debut << "}";
        acces << R"(,{"bufferView":)" << k + 1 << R"(,"componentType":5125,"type":"SCALAR",)"
              << R"("count":)" << primitives[k].indices.size() << "}";
        prims << (k ? "," : "") << R"({"attributes":{"POSITION":0},"indices":)" << k + 1
              << R"(,"mode":)" << primitives[k].mode << "}";
    }
    std::ostringstream j;
    j << R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":)" << racines << "}],"
      << R"("nodes":)" << noeuds << ","
      << R"("meshes":[{"primitives":[)" << prims.str() << "]}],"
      << R"("buffers":[{"byteLength":)" << tampon.size();
    if (!binaire)
        j << R"(,"uri":"data:application/octet-stream;base64,)" << base64(tampon) << R"(")";
    j << R"(}],"bufferViews":[)" << vues.str() << R"(],"accessors":[)" << acces.str() << "]}";
    if (!binaire)
        return j.str();
    // GLB: a 12-byte header, then the JSON chunk padded with spaces and the binary chunk.
    std::string json = j.str();
    while (json.size() % 4)
        json += ' ';
    while (tampon.size() % 4)
        tampon += '\0';
    std::string glb = "glTF";
    ajouter(glb, std::uint32_t(2));
    ajouter(glb, std::uint32_t(12 + 8 + json.size() + 8 + tampon.size()));
    ajouter(glb, std::uint32_t(json.size()));
    glb += "JSON" + json;
    ajouter(glb, std::uint32_t(tampon.size()));
    glb += std::string("BIN\0", 4) + tampon;
    return glb;
}

namespace {

std::string gltf(const maillage &m) {
    std::vector<int> indices;
    for (const face &f : m.faces)
        indices.insert(indices.end(), f.begin(), f.end());
    return gltf_scene(m.sommets, {{indices, 4}}, R"([{"mesh":0}])", "[0]", false);
}

} // namespace

maillage boite(double dx, double dy, double dz, int coupes) {
    maillage m;
    ajouter_quadrilatere(m, {0, 0, 0}, {0, dy, 0}, {0, 0, dz}, coupes);
    ajouter_quadrilatere(m, {dx, 0, 0}, {0, dy, 0}, {0, 0, dz}, 1);
    ajouter_quadrilatere(m, {0, 0, 0}, {dx, 0, 0}, {0, 0, dz}, 1);
    ajouter_quadrilatere(m, {0, dy, 0}, {dx, 0, 0}, {0, 0, dz}, 1);
    ajouter_quadrilatere(m, {0, 0, 0}, {dx, 0, 0}, {0, dy, 0}, 1);
    ajouter_quadrilatere(m, {0, 0, dz}, {dx, 0, 0}, {0, dy, 0}, 1);
    return m;
}

void ecrire_texte(const std::string &chemin, const std::string &texte) {
    std::ofstream f(chemin, std::ios::binary);
    f << texte;
    ASSERT_TRUE(f.good()) << chemin;
}

std::string lire_texte(const std::string &chemin) {
    std::ifstream f(chemin, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

void ecrire_nuage(const std::string &chemin, const std::vector<sommet> &points, format_nuage f) {
    std::string t;
    std::string n = std::to_string(points.size());
    switch (f) {
    case format_nuage::xyz:
        break;
    case format_nuage::pts:
        t = n + "\n";
        break;
    case format_nuage::pcd:
        t = "VERSION .7\nFIELDS x y z\nSIZE 8 8 8\nTYPE F F F\nCOUNT 1 1 1\nWIDTH " + n +
            "\nHEIGHT 1\nVIEWPOINT 0 0 0 1 0 0 0\nPOINTS " + n + "\nDATA ascii\n";
        break;
    case format_nuage::ply_texte:
    case format_nuage::ply_binaire:
        t = std::string("ply\nformat ") +
            (f == format_nuage::ply_texte ? "ascii" : "binary_little_endian") +
            " 1.0\nelement vertex " + n +
            "\nproperty double x\nproperty double y\nproperty double z\nend_header\n";
        break;
    }
    for (const sommet &p : points)
        if (f == format_nuage::ply_binaire)
            for (double c : p)
                ajouter(t, c);
        else
            t += f == format_nuage::pts
                     ? nombre(p[0]) + " " + nombre(p[1]) + " " + nombre(p[2]) + " 0 255 255 255\n"
                     : ligne(p);
    ecrire_texte(chemin, t);
}

void ecrire_maillage(const std::string &chemin, const maillage &m, format_maillage f) {
    std::string t;
    std::string ns = std::to_string(m.sommets.size()), nf = std::to_string(m.faces.size());
    switch (f) {
    case format_maillage::obj:
        for (const sommet &s : m.sommets)
            t += "v " + ligne(s);
        for (const face &c : m.faces)
            t += "f " + std::to_string(c[0] + 1) + " " + std::to_string(c[1] + 1) + " " +
                 std::to_string(c[2] + 1) + "\n";
        break;
    case format_maillage::off:
    case format_maillage::ply:
        t = f == format_maillage::off
                ? "OFF\n" + ns + " " + nf + " 0\n"
                : "ply\nformat ascii 1.0\nelement vertex " + ns +
                      "\nproperty double x\nproperty double y\nproperty double z\nelement face " +
                      nf + "\nproperty list uchar int vertex_indices\nend_header\n";
        for (const sommet &s : m.sommets)
            t += ligne(s);
        for (const face &c : m.faces)
            t += "3 " + std::to_string(c[0]) + " " + std::to_string(c[1]) + " " +
                 std::to_string(c[2]) + "\n";
        break;
    case format_maillage::stl:
        t = "solid boite\n";
        for (const face &c : m.faces) {
            t += "facet normal 0 0 0\nouter loop\n";
            for (int i : c)
                t += "vertex " + ligne(m.sommets[std::size_t(i)]);
            t += "endloop\nendfacet\n";
        }
        t += "endsolid boite\n";
        break;
    case format_maillage::gltf:
        t = gltf(m);
        break;
    case format_maillage::stl_binaire:
        t = std::string(80, ' ');
        ajouter(t, std::uint32_t(m.faces.size()));
        for (const face &c : m.faces) {
            for (int k = 0; k < 3; ++k)
                ajouter(t, 0.0f);
            for (int i : c)
                for (double v : m.sommets[std::size_t(i)])
                    ajouter(t, float(v));
            ajouter(t, std::uint16_t(0));
        }
        break;
    }
    ecrire_texte(chemin, t);
}

maillage deplace(maillage m, sommet d) {
    for (sommet &s : m.sommets)
        for (int k = 0; k < 3; ++k)
            s[std::size_t(k)] += d[std::size_t(k)];
    return m;
}

maillage boite_et_radiateur() {
    maillage m = boite(4, 2, 2);
    for (int k = 0; k < 9; ++k)
        ajouter_quadrilatere(m, {3.1 + 0.1 * k, 0.1, 0.1}, {0, 1.8, 0}, {0, 0, 1.8}, 1);
    return m;
}

polyedre boite_en_quadrilateres(double dx, double dy, double dz) {
    polyedre p;
    for (int i = 0; i < 8; ++i)
        p.sommets.push_back({i & 1 ? dx : 0, i & 2 ? dy : 0, i & 4 ? dz : 0});
    p.faces = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    return p;
}

void ecrire_polyedre(const std::string &chemin, const polyedre &p, format_maillage f) {
    std::string t;
    std::string ns = std::to_string(p.sommets.size()), nf = std::to_string(p.faces.size());
    if (f == format_maillage::off)
        t = "OFF\n" + ns + " " + nf + " 0\n";
    else if (f == format_maillage::ply)
        t = "ply\nformat ascii 1.0\nelement vertex " + ns +
            "\nproperty double x\nproperty double y\nproperty double z\nelement face " + nf +
            "\nproperty list uchar int vertex_indices\nend_header\n";
    for (const sommet &s : p.sommets)
        t += (f == format_maillage::obj ? "v " : "") + ligne(s);
    for (const std::vector<int> &c : p.faces) {
        t += f == format_maillage::obj ? "f" : std::to_string(c.size());
        for (int i : c)
            t += " " + std::to_string(f == format_maillage::obj ? i + 1 : i);
        t += "\n";
    }
    ecrire_texte(chemin, t);
}

std::vector<sommet> lire_voiture(const std::string &chemin) {
    std::vector<sommet> points;
    std::istringstream texte(lire_texte(chemin));
    std::string l;
    while (std::getline(texte, l)) {
        std::istringstream champs(l);
        sommet p;
        std::string reste;
        bool lu = bool(champs >> p[0] >> p[1] >> p[2]) && !(champs >> reste);
        EXPECT_TRUE(lu) << chemin << " line " << points.size() + 1 << ": \"" << l << "\"";
        EXPECT_TRUE(std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2])) << l;
        points.push_back(p);
    }
    return points;
}

namespace {

// This run's folders, under one parent removed when the test program ends.
struct dossier_du_programme {
    std::filesystem::path chemin =
        std::filesystem::temp_directory_path() / ("objet3d_outils_" + std::to_string(getpid()));
    ~dossier_du_programme() {
        std::error_code ignore;
        std::filesystem::remove_all(chemin, ignore);
    }
};

} // namespace

std::string dossier_neuf(const std::string &nom) {
    static dossier_du_programme parent;
    std::filesystem::path d = parent.chemin / nom;
    std::filesystem::remove_all(d);
    std::filesystem::create_directories(d);
    return d.string();
}
