// The mesh readers on the bytes they are given: what each one accepts and counts, the shape it
// gives, what it refuses and why; real files from Debian packages; and the sampling's evenness
// over them.
#include "echantillonnage.h"
#include "erreur.h"
#include "formes.h"
#include "lecture.h"
#include "lecture_isolee.h"
#include "mesures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <linux/magic.h>
#include <sys/resource.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

double aire_totale(const objet_lu &o) {
    double s = 0;
    for (const triangle &t : o.faces) {
        const point &a = o.sommets[t.a], &b = o.sommets[t.b], &c = o.sommets[t.c];
        double u[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, v[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
        s += 0.5 * std::hypot(u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                              u[0] * v[1] - u[1] * v[0]);
    }
    return s;
}

struct boite_lue {
    point bas, haut;
};
boite_lue boite_de(const objet_lu &o) {
    boite_lue b{o.sommets.at(0), o.sommets.at(0)};
    for (const point &p : o.sommets) {
        b.bas = {std::min(b.bas.x, p.x), std::min(b.bas.y, p.y), std::min(b.bas.z, p.z)};
        b.haut = {std::max(b.haut.x, p.x), std::max(b.haut.y, p.y), std::max(b.haut.z, p.z)};
    }
    return b;
}

std::string binaire(const maillage &m, format_maillage f) {
    std::string d = dossier_neuf("binaire");
    ecrire_maillage(d + "/m", m, f);
    return lire_texte(d + "/m");
}

const char *const cube_en_quads = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\n"
                                  "v 1 1 1\nv 0 1 1\n";

struct cas_accepte {
    const char *nom, *fichier;
    std::function<std::string()> contenu;
    std::size_t sommets, faces;
    double aire;
};

TEST(lecteurs, chaque_format_lit_ses_faces_de_toute_taille) {
    const cas_accepte cas[] = {
        {"OBJ box of six quads", "quads.obj",
         [] {
             return std::string(cube_en_quads) +
                    "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 4 8 7 3\nf 1 5 8 4\nf 2 3 7 6\n";
         },
         8, 12, 6},
        {"OBJ triangles and quads mixed, v/vt/vn corners", "mixte.obj",
         [] {
             return std::string(cube_en_quads) +
                    "vt 0 0\nvn 0 0 1\nf 1/1/1 4/1/1 3/1/1\nf 1//1 3//1 2//1\nf 5 6 7 8\n"
                    "f 1/1 2/1 6/1 5/1\nf 4 8 7\nf 4 7 3\nf 1 5 8 4\nf 2 3 7 6\n";
         },
         8, 12, 6},
        {"OBJ negative indices, comments, a continued line, other statements", "relatif.obj",
         [] {
             return std::string("# a square\ng carre\nusemtl rouge\nv 0 0 0\nv 2 0 0\n"
                                "v 2 2 0\nv 0 2 0\ns off\nf -4 -3 \\\n -2 -1\nl 1 2\n");
         },
         4, 2, 4},
        {"OBJ faces before their vertices", "avant.obj",
         [] { return std::string("f 1 2 3\nv 0 0 0\nv 1 0 0\nv 0 1 0\n"); }, 3, 1, 0.5},
        // An L whose first corner is the one next to the notch: a fan from it would cover the
        // notch and count 4 of area instead of 3.
        {"OBJ concave hexagon", "L.obj",
         [] {
             return std::string("v 2 1 0\nv 1 1 0\nv 1 2 0\nv 0 2 0\nv 0 0 0\nv 2 0 0\n"
                                "f 1 2 3 4 5 6\n");
         },
         6, 4, 3},
        {"OFF counts on the keyword's line, comments, colours, quads", "quads.off",
         [] {
             return std::string("COFF 8 6 12 # a cube\n# vertices\n0 0 0 255 0 0 255\n"
                                "1 0 0 255 0 0 255\n1 1 0 1 1 1 1\n0 1 0 1 1 1 1\n0 0 1 1 1 1 1\n"
                                "1 0 1 1 1 1 1\n1 1 1 1 1 1 1\n0 1 1 1 1 1 1\n\n4 0 3 2 1 9 9 9\n"
                                "4 4 5 6 7\n4 0 1 5 4\n4 3 7 6 2\n4 0 4 7 3\n4 1 2 6 5\n");
         },
         8, 12, 6},
        {"OFF without its keyword, a pentagon", "penta.off",
         [] { return std::string("5 1 0\n0 0 0\n2 0 0\n2 1 0\n1 2 0\n0 1 0\n5 0 1 2 3 4\n"); }, 5,
         3, 3},
        {"STL text, two solids, a four-corner loop", "texte.stl",
         [] {
             return std::string("solid a\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\n"
                                "vertex 1 0 0\nvertex 1 1 0\nvertex 0 1 0\nendloop\nendfacet\n"
                                "endsolid a\nSOLID b\n FACET NORMAL 0 0 0\n  OUTER LOOP\n"
                                "   VERTEX 0 0 1\n   VERTEX 2 0 1\n   VERTEX 0 2 1\n  ENDLOOP\n"
                                " ENDFACET\nENDSOLID b\n");
         },
         7, 3, 3},
        {"STL binary", "boite.stl",
         [] { return binaire(boite(1, 2, 3), format_maillage::stl_binaire); }, 36, 12, 22},
        {"STL binary whose header starts with solid", "solid.stl",
         [] {
             std::string t = binaire(boite(1, 2, 3), format_maillage::stl_binaire);
             return t.replace(0, 5, "solid");
         },
         36, 12, 22},
        {"PLY text quads", "quads.ply",
         [] {
             std::string d = dossier_neuf("ply");
             ecrire_polyedre(d + "/q.ply", boite_en_quadrilateres(1, 2, 3), format_maillage::ply);
             return lire_texte(d + "/q.ply");
         },
         8, 12, 22},
        // Big-endian, a bare note in the header, properties and elements to read past.
        {"PLY binary big-endian", "gros.ply",
         [] {
             std::string t = "ply\nformat binary_big_endian 1.0\nCreated by hand\n"
                             "element vertex 4\nproperty uchar rouge\nproperty double x\n"
                             "property double y\nproperty double z\n"
                             "property list uchar int autre\nelement face 1\n"
                             "property list uchar int vertex_indices\nproperty float qualite\n"
                             "element arete 1\nproperty int a\nend_header\n";
             auto gros = [&t](auto v) {
                 char o[sizeof v];
                 std::memcpy(o, &v, sizeof v);
                 std::reverse(o, o + sizeof v);
                 t.append(o, sizeof v);
             };
             const double coins[4][3] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
             for (const auto &c : coins) {
                 gros(std::uint8_t(7));
                 for (double v : c)
                     gros(v);
                 gros(std::uint8_t(1));
                 gros(std::int32_t(-5));
             }
             gros(std::uint8_t(4));
             for (std::int32_t i : {0, 1, 2, 3})
                 gros(i);
             gros(1.5f);
             gros(std::int32_t(9));
             return t;
         },
         4, 2, 4},
        // A text's last line without its newline is read: each reader's last statement.
        {"OBJ last face without a final newline", "sans_fin.obj",
         [] { return std::string("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3"); }, 3, 1, 0.5},
        {"OFF last face without a final newline", "sans_fin.off",
         [] { return std::string("OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2"); }, 3, 1, 0.5},
        {"STL text ending on its loop without a final newline", "sans_fin.stl",
         [] {
             return std::string("solid x\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\n"
                                "vertex 1 0 0\nvertex 0 1 0\nendloop");
         },
         3, 1, 0.5},
        {"PLY text last face without a final newline", "sans_fin.ply",
         [] {
             return std::string("ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\n"
                                "property float y\nproperty float z\nelement face 1\n"
                                "property list uchar int vertex_indices\nend_header\n0 0 0\n"
                                "1 0 0\n0 1 0\n3 0 1 2");
         },
         3, 1, 0.5},
        // The second "vertex" element is read past: its 2 entries are no vertices, and the
        // face's index 3 names the first element's fourth.
        {"PLY of two elements named vertex", "deux_vertex.ply",
         [] {
             return std::string("ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\n"
                                "property float y\nproperty float z\nelement vertex 2\n"
                                "property float x\nproperty float y\nproperty float z\n"
                                "element face 1\nproperty list uchar int vertex_indices\n"
                                "end_header\n0 0 0\n2 0 0\n2 2 0\n0 2 0\n9 9 9\n8 8 8\n"
                                "4 0 1 2 3\n");
         },
         4, 2, 4},
        // Nothing to read for an element without property, however many it counts: reading
        // them one by one would take centuries.
        {"PLY element without property and a huge count", "vide.ply",
         [] {
             return std::string("ply\nformat binary_little_endian 1.0\n"
                                "element rien 9000000000000000000\nelement vertex 3\n"
                                "property double x\nproperty double y\nproperty double z\n"
                                "element face 1\nproperty list uchar int vertex_indices\n"
                                "end_header\n") +
                    [] {
                        std::string t;
                        const double c[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
                        t.append(reinterpret_cast<const char *>(c), sizeof c);
                        const unsigned char n = 3;
                        const std::int32_t i[3] = {0, 1, 2};
                        t.append(reinterpret_cast<const char *>(&n), 1);
                        t.append(reinterpret_cast<const char *>(i), sizeof i);
                        return t;
                    }();
         },
         3, 1, 0.5},
        {"STL binary padded after its facets, its header starting with solid", "rembourre.stl",
         [] {
             std::string t = binaire(boite(1, 2, 3), format_maillage::stl_binaire);
             return t.replace(0, 5, "solid") + std::string(7, '\0');
         },
         36, 12, 22},
        {"glTF triangles", "boite.gltf",
         [] { return binaire(boite(1, 2, 3), format_maillage::gltf); }, 24, 12, 22},
    };
    for (const cas_accepte &c : cas) {
        SCOPED_TRACE(c.nom);
        std::string chemin = dossier_neuf("accepte") + "/" + c.fichier;
        ecrire_texte(chemin, c.contenu());
        objet_lu o;
        try {
            o = lire_objet(chemin);
        } catch (const erreur_conversion &e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        EXPECT_TRUE(o.maillage);
        EXPECT_EQ(o.sommets.size(), c.sommets);
        EXPECT_EQ(o.faces.size(), c.faces);
        if (c.aire > 0) {
            EXPECT_NEAR(aire_totale(o), c.aire, 1e-12);
        }
    }
}

struct cas_nuage_texte {
    const char *fichier, *contenu;
    std::size_t points;
};

// A text cloud's last line without its newline is a point; vertices without faces, in OFF as in
// PLY, are a cloud.
TEST(lecteurs, un_nuage_texte_garde_son_dernier_point) {
    const cas_nuage_texte cas[] = {
        {"sans_fin.xyz", "0 0 0\n1 0 0\n0 1 0\n0 0 1", 4},
        {"sans_fin.pts", "4\n0 0 0\n1 0 0\n0 1 0\n0 0 1", 4},
        {"sans_fin.pcd",
         "# .PCD v0.7\nVERSION 0.7\nFIELDS x y z\nSIZE 4 4 4\nTYPE F F F\nCOUNT 1 1 1\n"
         "WIDTH 4\nHEIGHT 1\nVIEWPOINT 0 0 0 1 0 0 0\nPOINTS 4\nDATA ascii\n0 0 0\n1 0 0\n"
         "0 1 0\n0 0 1",
         4},
        {"sommets.off", "OFF\n4 0 0\n0 0 0\n1 0 0\n0 1 0\n0 0 1", 4},
        {"sommets.ply",
         "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\n"
         "property float z\nend_header\n0 0 0\n1 0 0\n0 1 0\n0 0 1",
         4},
    };
    for (const cas_nuage_texte &c : cas) {
        SCOPED_TRACE(c.fichier);
        std::string chemin = dossier_neuf("nuage_texte") + "/" + c.fichier;
        ecrire_texte(chemin, c.contenu);
        objet_lu o;
        try {
            o = lire_objet(chemin);
        } catch (const erreur_conversion &e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        EXPECT_FALSE(o.maillage);
        EXPECT_EQ(o.nuage.size(), c.points);
    }
}

// The tilted L keeps the area of the flat one: the ear clipping works in the face's own plane.
TEST(lecteurs, un_polygone_concave_penche_garde_son_aire) {
    std::string d = dossier_neuf("penche");
    // The L of area 3 in the plane spanned by two orthonormal vectors u and v.
    const double u[3] = {2.0 / 3, 2.0 / 3, 1.0 / 3}, v[3] = {-2.0 / 3, 1.0 / 3, 2.0 / 3};
    const double c[6][2] = {{2, 1}, {1, 1}, {1, 2}, {0, 2}, {0, 0}, {2, 0}};
    std::string t;
    for (const auto &p : c) {
        char l[128];
        std::snprintf(l, sizeof l, "v %.17g %.17g %.17g\n", p[0] * u[0] + p[1] * v[0],
                      p[0] * u[1] + p[1] * v[1], p[0] * u[2] + p[1] * v[2]);
        t += l;
    }
    ecrire_texte(d + "/L.obj", t + "f 1 2 3 4 5 6\n");
    objet_lu o = lire_objet(d + "/L.obj");
    EXPECT_EQ(o.faces.size(), 4u);
    EXPECT_NEAR(aire_totale(o), 3, 1e-12);
}

// A comb of `dents` teeth 1 wide and 10 high, 1 apart, on a spine 1 high, as one face of 4
// corners a tooth, tilted as the L above: it has n - 2 triangles, none outside its outline, so
// that they add up to its area exactly, whatever its size. The fan that a budget of steps once
// fell back to spilled into the gaps.
TEST(lecteurs, un_peigne_concave_de_toute_taille_garde_son_aire) {
    const double u[3] = {2.0 / 3, 2.0 / 3, 1.0 / 3}, v[3] = {-2.0 / 3, 1.0 / 3, 2.0 / 3};
    for (int dents : {70, 25000}) {
        SCOPED_TRACE(dents);
        std::vector<std::array<double, 2>> c = {{0, 0}, {2.0 * dents - 1, 0}};
        for (int k = dents - 1; k >= 0; --k) {
            c.push_back({2.0 * k + 1, 11});
            c.push_back({2.0 * k, 11});
            if (k > 0) {
                c.push_back({2.0 * k, 1});
                c.push_back({2.0 * k - 1, 1});
            }
        }
        std::string t, f = "f";
        for (std::size_t i = 0; i < c.size(); ++i) {
            char l[128];
            std::snprintf(l, sizeof l, "v %.17g %.17g %.17g\n", c[i][0] * u[0] + c[i][1] * v[0],
                          c[i][0] * u[1] + c[i][1] * v[1], c[i][0] * u[2] + c[i][1] * v[2]);
            t += l;
            f += " " + std::to_string(i + 1);
        }
        std::string d = dossier_neuf("peigne");
        ecrire_texte(d + "/peigne.obj", t + f + "\n");
        objet_lu o = lire_objet(d + "/peigne.obj");
        EXPECT_EQ(o.faces.size(), c.size() - 2);
        const double aire = 10.0 * dents + (2.0 * dents - 1);
        EXPECT_NEAR(aire_totale(o), aire, 1e-9 * aire);
    }
}

struct cas_refus {
    const char *nom, *fichier;
    std::function<std::string()> contenu;
    const char *raison;
};

void refuse_le_fichier(const std::string &chemin, const char *raison) {
    try {
        lire_objet(chemin);
        ADD_FAILURE() << "accepted";
    } catch (const erreur_conversion &e) {
        EXPECT_STREQ(e.what(), raison);
    }
}

void refuse(const cas_refus &c) {
    SCOPED_TRACE(c.nom);
    std::string chemin = dossier_neuf("refus") + "/" + c.fichier;
    ecrire_texte(chemin, c.contenu());
    refuse_le_fichier(chemin, c.raison);
}

TEST(lecteurs, chaque_lecteur_refuse_un_fichier_mal_forme_en_disant_pourquoi) {
    const std::string trois = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    static const std::string ply_carre =
        "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\n"
        "property float z\nelement face 1\nproperty list uchar int vertex_indices\n"
        "end_header\n0 0 0\n1 0 0\n0 1 0\n1 1 1\n";
    const cas_refus cas[] = {
        {"OBJ index past the last vertex", "a.obj", [&] { return trois + "f 1 2 9\n"; },
         "la face 1 désigne le sommet 9, qui n'existe pas"},
        {"OBJ index just past the last vertex, in a triangle", "a1.obj",
         [&] { return trois + "f 1 2 4\n"; }, "la face 1 désigne le sommet 4, qui n'existe pas"},
        {"OBJ index just past the last vertex, in a quad", "a2.obj",
         [&] { return trois + "f 1 2 3\nf 1 4 3 2\n"; },
         "la face 2 désigne le sommet 4, qui n'existe pas"},
        {"OBJ relative index before the first vertex", "b.obj",
         [&] { return trois + "f -1 -2 -4\n"; },
         "ligne 4 : la face 1 désigne le sommet -4 sur 3 définis avant elle"},
        {"OBJ relative index of the smallest 64-bit integer", "b2.obj",
         [&] { return trois + "f 1 2 -9223372036854775808\n"; },
         "ligne 4 : la face 1 désigne le sommet -9223372036854775808 sur 3 définis avant elle"},
        {"OBJ index zero", "c.obj", [&] { return trois + "f 0 1 2\n"; },
         "ligne 4 : indice de sommet illisible (« 0 »)"},
        {"OBJ index not a number", "d.obj", [&] { return trois + "f 1 2 x/1\n"; },
         "ligne 4 : indice de sommet illisible (« x/1 »)"},
        {"OBJ index beyond 32 bits", "e.obj", [&] { return trois + "f 1 2 99999999999\n"; },
         "ligne 4 : la face 1 désigne le sommet 99999999999, qui n'existe pas"},
        {"OBJ face of two corners", "f.obj", [&] { return trois + "f 1 2\n"; },
         "ligne 4 : face de moins de trois sommets"},
        {"OBJ vertex of two coordinates", "g.obj", [] { return std::string("v 1 2\n"); },
         "ligne 1 : sommet illisible"},
        {"OBJ vertex not a number", "h.obj", [] { return std::string("v 1 2 3.1+e2\n"); },
         "ligne 1 : sommet illisible"},
        {"OBJ non-finite vertex", "i.obj", [] { return std::string("v 0 0 0\nv 1 nan 0\n"); },
         "coordonnée non finie au point 2"},
        {"OBJ beyond a double", "j.obj", [] { return std::string("v 0 0 1e999\n"); },
         "coordonnée non finie au point 1"},
        {"OBJ holding a NUL byte (UTF-16, binary)", "k.obj",
         [] { return std::string("v\0 0 0 0\n", 10); },
         "ligne 1 : octet nul : ce n'est pas un texte"},
        {"OFF index past the last vertex (a former crash)", "a.off",
         [] { return std::string("OFF\n4 1 0\n0 0 0\n1 0 0\n0 1 0\n1 1 1\n4 0 1 2 99999999\n"); },
         "ligne 7 : la face 1 désigne le sommet 100000000, qui n'existe pas"},
        {"OFF index just past the last vertex, in a triangle", "a1.off",
         [] { return std::string("OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 3\n"); },
         "ligne 6 : la face 1 désigne le sommet 4, qui n'existe pas"},
        {"OFF index just past the last vertex, in a quad", "a2.off",
         [] { return std::string("OFF\n4 1 0\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n4 0 4 2 3\n"); },
         "ligne 7 : la face 1 désigne le sommet 5, qui n'existe pas"},
        {"OFF negative index", "b.off",
         [] { return std::string("OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 -1\n"); },
         "ligne 6 : indice de sommet négatif (-1)"},
        {"OFF face shorter than its size", "c.off",
         [] { return std::string("OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n4 0 1 2\n"); },
         "ligne 6 : face de 4 sommets annoncés, 3 donnés"},
        {"OFF face of two corners", "d.off",
         [] { return std::string("OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n2 0 1\n"); },
         "ligne 6 : face de moins de trois sommets"},
        {"OFF two billion vertices announced, one given", "e.off",
         [] { return std::string("OFF\n2000000000 1 0\n0 0 0\n"); },
         "fichier tronqué : 1 sommets sur 2000000000 annoncés"},
        {"OFF faces missing", "f.off",
         [] { return std::string("OFF\n3 5 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n"); },
         "fichier tronqué : 1 faces sur 5 annoncées"},
        {"OFF more vertices than 32-bit indices", "g.off",
         [] { return std::string("OFF\n5000000000 1 0\n"); },
         "ligne 2 : plus de 4294967295 sommets annoncés"},
        {"OFF counts not numbers", "h.off", [] { return std::string("OFF\nhuit six\n"); },
         "ligne 2 : nombres de sommets et de faces illisibles"},
        {"OFF binary", "i.off", [] { return std::string("OFF BINARY\n"); },
         "OFF binaire non pris en charge"},
        {"OFF in four dimensions", "j.off", [] { return std::string("4OFF\n1 0 0\n0 0 0 0\n"); },
         "OFF d'une dimension autre que 3 non pris en charge"},
        {"PLY index past the last vertex (a former crash)", "a.ply",
         [] { return ply_carre + "4 0 1 2 99999999\n"; },
         "la face 1 désigne le sommet 100000000, qui n'existe pas"},
        {"PLY index just past the last vertex, in a triangle", "a1.ply",
         [] { return ply_carre + "3 0 1 4\n"; }, "la face 1 désigne le sommet 5, qui n'existe pas"},
        {"PLY index just past the last vertex, in a quad", "a2.ply",
         [] { return ply_carre + "4 0 4 2 3\n"; },
         "la face 1 désigne le sommet 5, qui n'existe pas"},
        {"PLY negative index", "b.ply", [] { return ply_carre + "3 0 1 -1\n"; },
         "face 1 : indice de sommet négatif (-1)"},
        {"PLY face of two corners", "c.ply", [] { return ply_carre + "2 0 1\n"; },
         "illisible au format PLY (face 1 de moins de trois sommets)"},
        {"PLY cut short", "d.ply", [] { return ply_carre.substr(0, ply_carre.size() - 4); },
         "illisible au format PLY (fichier tronqué)"},
        {"PLY list longer than the file", "e.ply",
         [] {
             return std::string(
                 "ply\nformat binary_little_endian 1.0\nelement face 1\n"
                 "property list uint int vertex_indices\nend_header\n\xff\xff\xff\x7f");
         },
         "illisible au format PLY (face 1 : liste de 2147483647 entrées)"},
        {"PLY vertices without z", "f.ply",
         [] {
             return std::string("ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\n"
                                "property float y\nend_header\n0 0\n");
         },
         "illisible au format PLY (sommets sans x, y et z)"},
        {"PLY header never ended", "g.ply",
         [] { return std::string("ply\nformat ascii 1.0\nelement vertex 1\n"); },
         "illisible au format PLY (en-tête sans « end_header »)"},
        {"STL binary cut short", "a.stl",
         [] {
             std::string t = binaire(boite(1, 1, 1), format_maillage::stl_binaire);
             return t.substr(0, t.size() - 30);
         },
         "fichier tronqué : 12 facettes annoncées, 11 présentes"},
        {"STL binary with an infinite coordinate", "b.stl",
         [] {
             std::string t = binaire(boite(1, 1, 1), format_maillage::stl_binaire);
             const float infini = HUGE_VALF;
             t.replace(84 + 50 + 12 + 4, 4, reinterpret_cast<const char *>(&infini), 4);
             return t;
         },
         "coordonnée non finie au point 4"},
        {"STL binary of flat facets only", "c.stl",
         [] {
             maillage plat;
             plat.sommets = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}};
             plat.faces = {{0, 1, 2}, {0, 0, 0}};
             return binaire(plat, format_maillage::stl_binaire);
         },
         "objet dégénéré : toutes ses faces ont une aire nulle"},
        {"STL text vertex outside a loop", "d.stl",
         [] { return std::string("solid x\nvertex 0 0 0\n"); },
         "ligne 2 : sommet hors d'une boucle « outer loop »"},
        {"STL text loop never closed", "e.stl",
         [] { return std::string("solid x\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\n"); },
         "fichier tronqué : boucle « outer loop » non fermée"},
        {"STL text unknown word", "f.stl", [] { return std::string("solid x\nfacette\n"); },
         "ligne 2 : mot inattendu en STL texte"},
        {"STL neither binary nor text", "g.stl", [] { return std::string("bonjour"); },
         "ni STL binaire (moins de 84 octets) ni STL texte (« solid »)"},
    };
    for (const cas_refus &c : cas)
        refuse(c);
}

// How far the resident memory rises above where it stood while `chemin` is read and refused,
// in kB, or -1 when the reading ends otherwise. Each reading runs in a process of its own: a
// peak is the highest mark of a whole process, so that within one a reading would be seen only
// where it rose above every earlier one.
long pic_de_lecture_ko(const std::string &chemin) {
    int tube[2];
    if (pipe(tube) != 0)
        return -1;
    pid_t pid = fork();
    if (pid == 0) {
        close(tube[0]);
        rusage avant, apres;
        getrusage(RUSAGE_SELF, &avant);
        long pic = -1;
        try {
            lire_objet(chemin);
        } catch (const erreur_conversion &) {
            getrusage(RUSAGE_SELF, &apres);
            pic = apres.ru_maxrss - avant.ru_maxrss;
        }
        ssize_t n = write(tube[1], &pic, sizeof pic);
        _exit(n == sizeof pic ? 0 : 1);
    }
    close(tube[1]);
    long pic = -1;
    if (read(tube[0], &pic, sizeof pic) != sizeof pic)
        pic = -1;
    close(tube[0]);
    int etat;
    waitpid(pid, &etat, 0);
    return pic;
}

// A file whose header announces much, and whose bytes are a hole of 2 GiB: no reader allocates
// for what the header says or reads the hole into memory.
TEST(lecteurs, un_fichier_creux_de_2_gio_ne_coute_pas_de_memoire) {
    const std::uint64_t taille = std::uint64_t(1) << 31;
    struct cas_creux {
        const char *fichier;
        std::string entete;
        std::uint64_t taille;
    };
    std::string stl(80, ' ');
    std::uint32_t facettes = std::uint32_t((taille - 84) / 50);
    stl.append(reinterpret_cast<const char *>(&facettes), 4);
    const cas_creux cas[] = {
        {"creux.off", "OFF\n100000000 100000000 0\n", taille},
        {"creux.obj", "v 0 0 0\n", taille},
        {"creux.stl", stl, 84 + 50 * std::uint64_t(facettes)}, // zeros are flat facets
        {"creux.gltf", "{\"asset\":{\"version\":\"2.0\"},", taille},
        {"creux.glb", std::string("glTF\2\0\0\0\0\0\0\x80\0\0\0\x70JSON", 20), taille},
    };
    std::string d = dossier_neuf("creux");
    for (const cas_creux &c : cas) {
        SCOPED_TRACE(c.fichier);
        std::string chemin = d + "/" + c.fichier;
        ecrire_texte(chemin, c.entete);
        ASSERT_EQ(truncate(chemin.c_str(), off_t(c.taille)), 0);
        long pic = pic_de_lecture_ko(chemin);
        EXPECT_GE(pic, 0) << "not refused";
        EXPECT_LT(pic, 256 * 1024) << "kB more at the peak";
        std::filesystem::remove(chemin);
    }
}

// A file whose real content would give the reading more memory than the machine has available
// gets what is available, no more. Its blocks are allocated without being written (fallocate),
// an eighth of the available memory and 512 MiB, which the budget counts eight times; on a file
// system that cannot do so cheaply (tmpfs would take the memory itself), it is skipped.
TEST(lecteurs, la_lecture_n_a_jamais_plus_que_la_memoire_disponible) {
    std::string d = dossier_neuf("disponible");
    struct statfs fs;
    ASSERT_EQ(statfs(d.c_str(), &fs), 0);
    if (fs.f_type == TMPFS_MAGIC || fs.f_type == RAMFS_MAGIC)
        GTEST_SKIP() << d << " is in memory";
    auto disponible = [] {
        std::FILE *f = std::fopen("/proc/meminfo", "r");
        char ligne[256];
        unsigned long long ko = 0;
        while (f != nullptr && std::fgets(ligne, sizeof ligne, f))
            if (std::sscanf(ligne, "MemAvailable: %llu kB", &ko) == 1)
                break;
        if (f != nullptr)
            std::fclose(f);
        return std::uint64_t(ko) * 1024;
    };
    const std::string chemin = d + "/plein.ply";
    int fd = open(chemin.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const std::uint64_t taille = disponible() / 8 + (std::uint64_t(512) << 20);
    const bool alloue = fallocate(fd, 0, 0, off_t(taille)) == 0;
    close(fd);
    if (!alloue) {
        std::filesystem::remove(chemin);
        GTEST_SKIP() << "no fallocate of " << (taille >> 20) << " MiB here";
    }
    const limites_lecture l = limites_pour(verifier_entree(chemin));
    const std::uint64_t apres = disponible();
    std::filesystem::remove(chemin);
    // The machine's figure moves with the rest of it: a margin of a sixteenth, where the budget
    // without the bound would be 4.5 GiB over.
    EXPECT_LE(l.memoire, apres + apres / 16) << (l.memoire >> 20) << " MiB";
}

// One mesh (a unit box) used by two nodes under a root that doubles everything: one child moved
// by (5, 0, 0), the other turned a quarter about z then moved by (-5, 0, 0) through a matrix.
TEST(lecteurs, un_maillage_de_deux_noeuds_gltf_sort_deux_fois_a_leur_place) {
    maillage cube = boite(1, 1, 1);
    std::vector<int> indices;
    for (const face &f : cube.faces)
        indices.insert(indices.end(), f.begin(), f.end());
    const std::string noeuds =
        R"([{"children":[1,2],"scale":[2,2,2]},{"mesh":0,"translation":[5,0,0]},)"
        R"({"mesh":0,"matrix":[0,1,0,0, -1,0,0,0, 0,0,1,0, -5,0,0,1]}])";
    struct cas_scene {
        const char *fichier;
        std::vector<primitive_gltf> primitives;
        bool binaire;
    };
    const cas_scene cas[] = {{"deux.gltf", {{indices, 4}}, false},
                             {"deux.glb", {{indices, 4}}, true}};
    for (const cas_scene &c : cas) {
        SCOPED_TRACE(c.fichier);
        std::string chemin = dossier_neuf("noeuds") + "/" + c.fichier;
        ecrire_texte(chemin, gltf_scene(cube.sommets, c.primitives, noeuds, "[0]", c.binaire));
        objet_lu o = lire_objet(chemin);
        ASSERT_EQ(o.sommets.size(), 2 * cube.sommets.size());
        ASSERT_EQ(o.faces.size(), 2 * cube.faces.size());
        EXPECT_NEAR(aire_totale(o), 2 * 6 * 4, 1e-9);
        // Back to the file's coordinates: the first instance at x in [10, 12], the second,
        // turned, at x in [-12, -10]; both at y and z in [0, 2].
        std::size_t n = cube.sommets.size();
        for (std::size_t i = 0; i < o.sommets.size(); ++i) {
            point p{o.sommets[i].x + o.origine.x, o.sommets[i].y + o.origine.y,
                    o.sommets[i].z + o.origine.z};
            const sommet &s = cube.sommets[i % n];
            point attendu = i < n ? point{2 * s[0] + 10, 2 * s[1], 2 * s[2]}
                                  : point{-2 * s[1] - 10, 2 * s[0], 2 * s[2]};
            EXPECT_NEAR(p.x, attendu.x, 1e-12) << i;
            EXPECT_NEAR(p.y, attendu.y, 1e-12) << i;
            EXPECT_NEAR(p.z, attendu.z, 1e-12) << i;
        }
    }
}

// The unit square as a strip (0 1 2 3) and again one unit higher as a fan (0 1 3 2 order of
// its corners): each mode gives its two triangles.
TEST(lecteurs, les_bandes_et_eventails_gltf_donnent_leurs_triangles) {
    std::vector<sommet> s = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0},
                             {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    std::string chemin = dossier_neuf("modes") + "/modes.gltf";
    ecrire_texte(chemin, gltf_scene(s, {{{0, 1, 2, 3}, 5}, {{4, 5, 6, 7}, 6}, {{0, 5}, 1}},
                                    R"([{"mesh":0}])", "[0]", false));
    objet_lu o = lire_objet(chemin);
    EXPECT_EQ(o.faces.size(), 4u); // the lines add nothing
    EXPECT_NEAR(aire_totale(o), 2, 1e-12);
}

TEST(lecteurs, une_scene_gltf_mal_formee_est_refusee) {
    maillage cube = boite(1, 1, 1);
    std::vector<int> indices;
    for (const face &f : cube.faces)
        indices.insert(indices.end(), f.begin(), f.end());
    std::vector<int> hors = indices;
    hors[5] = 24;
    const cas_refus cas[] = {
        {"index past the vertices", "a.gltf",
         [&] {
             return gltf_scene(cube.sommets, {{hors, 4}}, R"([{"mesh":0}])", "[0]", false);
         },
         "maillage 0 : la face 2 désigne le sommet 25, qui n'existe pas"},
        {"nodes in a loop", "b.gltf",
         [&] {
             return gltf_scene(cube.sommets, {{indices, 4}},
                               R"([{"mesh":0,"children":[1]},{"children":[0]}])", "[0]", false);
         },
         "nœud 0 : atteint deux fois : les nœuds ne forment pas un arbre"},
        {"missing node", "c.gltf",
         [&] {
             return gltf_scene(cube.sommets, {{indices, 4}}, R"([{"mesh":0}])", "[3]", false);
         },
         "nœud 3 : absent"},
        {"matrix of 15 numbers", "d.gltf",
         [&] {
             return gltf_scene(cube.sommets, {{indices, 4}},
                               R"([{"mesh":0,"matrix":[1,0,0,0,0,1,0,0,0,0,1,0,0,0,0]}])", "[0]",
                               false);
         },
         "nœud 0 : matrice de 15 nombres"},
        {"accessor past its buffer", "e.gltf",
         [&] {
             std::string t =
                 gltf_scene(cube.sommets, {{indices, 4}}, R"([{"mesh":0}])", "[0]", false);
             std::string compte = "\"count\":24";
             return t.replace(t.find(compte), compte.size(), "\"count\":25");
         },
         "positions (accesseur 0) : déborde de son tampon"},
        {"glTF 3.0", "f.gltf", [] { return std::string(R"({"asset":{"version":"3.0"}})"); },
         "glTF 3.0 non pris en charge : versions 2.0 et 1.0 seulement"},
        {"glTF 1.0 naming a mesh it has not", "f1.gltf",
         [] {
             return std::string(
                 R"({"asset":{"version":"1.0"},"nodes":{"n":{"meshes":["absent"]}}})");
         },
         "nœud « n » : maillage « absent » absent"},
        {"not JSON", "g.gltf", [] { return std::string("solid"); },
         "illisible au format glTF (pas un objet JSON)"},
        {"GLB of a bad header", "h.glb", [] { return std::string("glTF\1\0\0\0", 8); },
         "illisible au format GLB (en-tête invalide)"},
    };
    for (const cas_refus &c : cas)
        refuse(c);
}

const std::string assimp = "/usr/share/assimp/models/"; // assimp-testmodels

struct cas_reel {
    std::string chemin;
    std::size_t sommets, faces;
    double plus_grand_cote;
};

// Real meshes of every format the tool reads itself, from two data packages: the counts, every
// coordinate finite, the size, and the sampling's evenness over a 4 x 4 x 4 grid (each region
// holding at least 1/64 of the area gets 0.75 to 1.33 times its share in points). The engine is
// 29 parts placed by a node hierarchy: read without its transforms, it is a jumble of parts at
// the origin much smaller than 743 units.
TEST(lecteurs, des_maillages_reels_de_paquets_debian) {
    const cas_reel cas[] = {
        {assimp + "glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb", 84657, 121496, 743.384},
        {assimp + "glTF2/BoxTextured-glTF-Binary/BoxTextured.glb", 24, 12, 1},
        {assimp + "glTF2/BoxTextured-glTF-Embedded/BoxTextured.gltf", 24, 12, 1},
        {assimp + "glTF2/simple_skin/simple_skin.gltf", 10, 8, 2},
        {assimp + "glTF2/draco/2CylinderEngine.gltf", 84716, 110336, 743.384},       // Draco
        {assimp + "glTF/CesiumMilkTruck/CesiumMilkTruck.gltf", 8348, 3624, 4.86891}, // glTF 1.0
        {assimp + "glTF/TwoBoxes/TwoBoxes.gltf", 48, 24, 1.75},
        {assimp + "glTF/BoxTextured-glTF-Embedded/BoxTextured.gltf", 24, 12, 1},
        {assimp + "OBJ/spider.obj", 762, 1368, 193.382},
        {assimp + "OBJ/WusonOBJ.obj", 2117, 3732, 3.24448},
        {assimp + "OBJ/concave_polygon.obj", 64, 64, 1.485}, // one face of 66 corners
        {assimp + "OBJ/testmixed.obj", 8, 12, 1},            // triangles and quads
        {assimp + "OFF/Wuson.off", 3205, 3732, 3.24448},
        {assimp + "OFF/Cube.off", 8, 12, 1},
        {assimp + "PLY/Wuson.ply", 11184, 3732, 3.24448},
        {assimp + "PLY/cube_binary.ply", 8, 12, 1},
        {assimp + "PLY/cube_uv.ply", 24, 12, 2},
        {assimp + "STL/Spider_ascii.stl", 4104, 1368, 8},
        {assimp + "STL/Spider_binary.stl", 3936, 1312, 8}, // its 56 flat facets are left out
        {assimp + "STL/sphereWithHole.stl", 855, 285, 3},
        {assimp + "STL/3DSMaxExport.STL", 6000, 2000, 57.0345},
        {assimp + "STL/triangle_with_two_solids.stl", 6, 2, 4},
        {"/usr/share/glmark2/models/bunny.obj", 34835, 69666, 2}, // glmark2-data
    };
    for (const cas_reel &c : cas) {
        SCOPED_TRACE(c.chemin);
        if (!std::filesystem::exists(c.chemin)) {
            ADD_FAILURE() << "absent: bash scripts/install-deps.sh outils";
            continue;
        }
        objet_lu o = lire_objet(c.chemin);
        EXPECT_EQ(o.sommets.size(), c.sommets);
        EXPECT_EQ(o.faces.size(), c.faces);
        boite_lue b = boite_de(o);
        double cote = std::max({b.haut.x - b.bas.x, b.haut.y - b.bas.y, b.haut.z - b.bas.z});
        EXPECT_NEAR(cote, c.plus_grand_cote, 1e-5 * c.plus_grand_cote);
        for (const point &p : o.sommets)
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));

        std::vector<point> tires = echantillonner_surface(o.sommets, o.faces, 1065);
        ASSERT_EQ(tires.size(), 1065u);
        maillage m;
        for (const point &p : o.sommets)
            m.sommets.push_back({p.x, p.y, p.z});
        for (const triangle &t : o.faces)
            m.faces.push_back({int(t.a), int(t.b), int(t.c)});
        std::vector<sommet> points;
        for (const point &p : tires)
            points.push_back({p.x, p.y, p.z});
        ecart_aire e = repartition_par_region(points, m, 1.0 / 64, true);
        EXPECT_GE(e.plus_bas, 0.75) << e.regions << " regions";
        EXPECT_LE(e.plus_haut, 1.33) << e.regions << " regions";
    }
}

TEST(lecteurs, des_fichiers_reels_mal_formes_sont_refuses) {
    const std::pair<std::string, const char *> cas[] = {
        {"glTF2/IndexOutOfRange/IndexOutOfRange.gltf",
         "maillage 0 : la face 1 désigne le sommet 256, qui n'existe pas"},
        {"glTF2/RecursiveNodes/RecursiveNodes.gltf",
         "nœud 0 : atteint deux fois : les nœuds ne forment pas un arbre"},
        {"glTF2/BoxWithInfinites-glTF-Binary/BoxWithInfinites.glb",
         "coordonnée non finie au point 1"},
        {"invalid/OutOfMemory.off", "ligne 2 : plus de 4294967295 sommets annoncés"},
        {"invalid/malformed2.obj", "ligne 23 : face de moins de trois sommets"},
        {"OFF/invalid.off", "ligne 6 : face de moins de trois sommets"},
        {"OBJ/box_UTF16BE.obj", "ligne 1 : octet nul : ce n'est pas un texte"},
    };
    for (const auto &[fichier, raison] : cas) {
        SCOPED_TRACE(fichier);
        refuse_le_fichier(assimp + fichier, raison);
    }
}

} // namespace
