// The web page's converter (conversion.js and the module it loads, run under node by
// conversion_node.js as a browser's worker runs it) against the Linux converter of the same
// build, one row per reader and variant: real files from Debian packages and files written
// here. Each row gives the worker the files at once, as the page does; the Linux converter is
// run on the same model with --modele 1 and --modele 2. The worker must answer with the same two
// cars byte for byte and the same remarks, or with the line that the Linux converter printed
// for its refusal. All rows go through one worker, in turn, as a page's conversions do.
#include "ecriture_las.h"
#include "ecriture_pcd.h"
#include "formes.h"
#include "lancement.h"

#include <lzf.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string assimp = "/usr/share/assimp/models/";
const double nan_ = std::numeric_limits<double>::quiet_NaN();

std::string variable(const char *nom) {
    const char *v = std::getenv(nom);
    return v != nullptr ? v : "";
}

// A row: its name, and what it puts in its folder, the model's name first (the worker gets the
// files in another order: the model last).
struct cas_web {
    std::string nom;
    std::function<std::vector<std::string>(const std::string &dossier)> preparer;
};

// Real files copied as they are; a row whose package is missing says so.
std::function<std::vector<std::string>(const std::string &)>
copies(std::vector<std::string> fichiers) {
    return [fichiers](const std::string &dossier) {
        std::vector<std::string> noms;
        for (const std::string &f : fichiers) {
            if (!fs::exists(f))
                return std::vector<std::string>{};
            fs::copy_file(f, dossier + "/" + fs::path(f).filename().string());
            noms.push_back(fs::path(f).filename().string());
        }
        return noms;
    };
}

std::function<std::vector<std::string>(const std::string &)> texte(std::string nom,
                                                                   std::string contenu) {
    return [nom, contenu](const std::string &dossier) {
        ecrire_texte(dossier + "/" + nom, contenu);
        return std::vector<std::string>{nom};
    };
}

// A sphere of n points, every 50th without a return (NaN) when `trous`.
std::vector<sommet> sphere_trouee(int n, bool trous) {
    std::vector<sommet> p = sphere_fibonacci(n, 3);
    if (trous)
        for (std::size_t i = 7; i < p.size(); i += 50)
            p[i] = {nan_, nan_, nan_};
    return p;
}

std::string pcd_sphere(const std::string &donnees) {
    const std::vector<sommet> p = sphere_trouee(5000, true);
    std::string t = entete_pcd("x y z", "4 4 4", "F F F", "1 1 1", int(p.size()), 1, donnees);
    if (donnees == "ascii") {
        for (const sommet &s : p) {
            std::ostringstream l;
            l.precision(9);
            l << float(s[0]) << ' ' << float(s[1]) << ' ' << float(s[2]) << '\n';
            t += l.str();
        }
        return t;
    }
    std::string clair;
    if (donnees == "binary") {
        for (const sommet &s : p)
            for (double v : s)
                ajouter(clair, float(v));
        return t + clair;
    }
    for (std::size_t k = 0; k < 3; ++k)
        for (const sommet &s : p)
            ajouter(clair, float(s[k]));
    std::string compresse(clair.size() * 2 + 16, '\0');
    unsigned n = lzf_compress(clair.data(), unsigned(clair.size()), &compresse[0],
                              unsigned(compresse.size()));
    compresse.resize(n);
    ajouter(t, std::uint32_t(n));
    ajouter(t, std::uint32_t(clair.size()));
    return t + compresse;
}

// A text cloud of the sphere, each line its point then `reste` (normals, colours).
std::string nuage_texte(const std::string &reste, const std::string &premiere = "") {
    std::string t = premiere;
    for (const sommet &s : sphere_trouee(3000, false)) {
        std::ostringstream l;
        l.precision(17);
        l << s[0] << ' ' << s[1] << ' ' << s[2] << reste << '\n';
        t += l.str();
    }
    return t;
}

std::string ply_grand_boutiste(int n) {
    std::string t = "ply\nformat binary_big_endian 1.0\nelement vertex " + std::to_string(n) +
                    "\nproperty double x\nproperty double y\nproperty double z\nend_header\n";
    for (const sommet &s : sphere_fibonacci(n, 2))
        for (double v : s) {
            char o[8];
            std::memcpy(o, &v, 8);
            for (int i = 7; i >= 0; --i)
                t += o[i];
        }
    return t;
}

std::string las_sphere(int mineure, int format) {
    fichier_las l;
    l.mineure = mineure;
    l.format = format;
    l.points.clear();
    for (const sommet &s : sphere_fibonacci(4000, 1))
        l.points.push_back(
            {std::int32_t(s[0] * 1e5), std::int32_t(s[1] * 1e5), std::int32_t(s[2] * 1e5)});
    return octets_las(l);
}

std::function<std::vector<std::string>(const std::string &)>
gltfpack(std::string source, std::vector<std::string> options) {
    return [source, options](const std::string &dossier) {
        const std::string programme = variable("OBJET3D_GLTFPACK");
        if (!fs::exists(source) || programme.empty() ||
            programme.find("NOTFOUND") != std::string::npos)
            return std::vector<std::string>{};
        std::vector<std::string> arguments = {"-i", source, "-o", dossier + "/paquet.glb"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        fin_programme f = lancer(programme, arguments, dossier);
        EXPECT_EQ(f.statut, 0) << f.erreur;
        return std::vector<std::string>{"paquet.glb"};
    };
}

// A compressed PCD of 90 million points, all zero, in 12 MB: LZF's longest back references
// (3 bytes for 264) after one literal zero. Its reading needs 1 GB for the decompressed fields,
// then 2 GB for the points: more than the page's module may take.
std::string pcd_demesure() {
    const std::uint64_t points = 90000000, clair = 12 * points;
    std::string lzf = {'\0', '\0'};
    std::uint64_t fait = 1;
    for (; fait + 264 <= clair; fait += 264)
        lzf += std::string{char(0xe0), char(0xff), '\0'};
    for (; fait < clair; fait += 1)
        lzf += std::string{'\0', '\0'};
    std::string t =
        entete_pcd("x y z", "4 4 4", "F F F", "1 1 1", int(points), 1, "binary_compressed");
    ajouter(t, std::uint32_t(lzf.size()));
    ajouter(t, std::uint32_t(clair));
    return t + lzf;
}

const std::vector<cas_web> &cas() {
    static const std::vector<cas_web> tous = {
        // Meshes of every reader, real files.
        {"obj", copies({"/usr/share/glmark2/models/bunny.obj"})},
        {"obj_polygones_concaves", copies({assimp + "OBJ/concave_polygon.obj"})},
        {"obj_avec_matieres", copies({assimp + "OBJ/spider.obj", assimp + "OBJ/spider.mtl"})},
        {"off", copies({assimp + "OFF/Wuson.off"})},
        {"stl_texte", copies({assimp + "STL/Spider_ascii.stl"})},
        {"stl_binaire", copies({assimp + "STL/Spider_binary.stl"})},
        {"ply_texte_faces", copies({assimp + "PLY/cube.ply"})},
        {"ply_binaire_faces", copies({assimp + "PLY/cube_binary.ply"})},
        {"ply_texte_points",
         [](const std::string &dossier) {
             ecrire_nuage(dossier + "/points.ply", sphere_fibonacci(5000, 2),
                          format_nuage::ply_texte);
             return std::vector<std::string>{"points.ply"};
         }},
        {"ply_grand", copies({assimp + "PLY/Wuson.ply"})},
        {"ply_binaire_grand_boutiste", texte("sphere.ply", ply_grand_boutiste(20000))},
        // glTF 2.0: external buffer beside it (and a texture), one binary file, data: URIs,
        // Draco, gltfpack's quantized and meshoptimizer-compressed output; glTF 1.0.
        {"gltf_tampon_externe", copies({assimp + "glTF2/BoxTextured-glTF/BoxTextured.gltf",
                                        assimp + "glTF2/BoxTextured-glTF/BoxTextured0.bin",
                                        assimp + "glTF2/BoxTextured-glTF/CesiumLogoFlat.png"})},
        {"glb", copies({assimp + "glTF2/BoxTextured-glTF-Binary/BoxTextured.glb"})},
        {"gltf_uri_data", copies({assimp + "glTF2/BoxTextured-glTF-Embedded/BoxTextured.gltf"})},
        {"gltf_draco", copies({assimp + "glTF2/draco/2CylinderEngine.gltf",
                               assimp + "glTF2/draco/2CylinderEngine.bin"})},
        {"gltf_khr_quantization", gltfpack("/usr/share/glmark2/models/bunny.obj", {"-vp", "12"})},
        {"gltf_meshopt", gltfpack("/usr/share/glmark2/models/bunny.obj", {"-cc"})},
        {"gltf_1",
         copies({assimp + "glTF/TwoBoxes/TwoBoxes.gltf", assimp + "glTF/TwoBoxes/Box.bin"})},
        // Clouds: PCD in its three layouts (points without a return among them), the text
        // formats, LAS.
        {"pcd_texte", texte("scan.pcd", pcd_sphere("ascii"))},
        {"pcd_binaire", texte("scan.pcd", pcd_sphere("binary"))},
        {"pcd_compresse", texte("scan.pcd", pcd_sphere("binary_compressed"))},
        {"xyz", texte("scan.xyz", nuage_texte(""))},
        {"xyzn", texte("scan.xyzn", nuage_texte(" 0 0 1"))},
        {"xyzrgb", texte("scan.xyzrgb", nuage_texte(" 255 128 0"))},
        {"pts", texte("scan.pts", nuage_texte(" 12 255 128 0", "3000\n"))},
        {"las_1_2", texte("scan.las", las_sphere(2, 0))},
        {"las_1_4", texte("scan.las", las_sphere(4, 6))},
        // Real scans, python3-pcl's examples taken out of the package by the tests' fixture: an
        // organised Kinect scan (RGB, its missing returns as NaN) and a laser scan.
        {"pcd_kinect_organise",
         copies({variable("OBJET3D_SCANS") + "/milk_cartoon_all_small_clorox.pcd"})},
        {"pcd_laser", copies({variable("OBJET3D_SCANS") + "/table_scene_lms400.pcd"})},
        // Refusals: the line must be the Linux converter's.
        {"refus_vide", texte("vide.ply", "")},
        {"refus_format_inconnu", texte("scan.abc", "1 2 3\n")},
        {"refus_off_malforme", copies({assimp + "OFF/invalid.off"})},
        {"refus_ply_de_4_points", copies({assimp + "PLY/points.ply"})},
        {"refus_ply_tronque", texte("coupe.ply", ply_grand_boutiste(100).substr(0, 900))},
        {"refus_tampon_absent", copies({assimp + "glTF2/MissingBin/BoxTextured.gltf"})},
        {"refus_trop_peu_de_points", texte("peu.xyz", "0 0 0\n1 0 0\n0 1 0\n")},
        {"refus_nan_seuls", texte("nan.xyz", "nan nan nan\nnan nan nan\n")},
        // A million points, the page's heaviest case.
        {"ply_binaire_million",
         [](const std::string &dossier) {
             ecrire_nuage(dossier + "/million.ply", sphere_fibonacci(1000000, 5),
                          format_nuage::ply_binaire);
             return std::vector<std::string>{"million.ply"};
         }},
    };
    return tous;
}

// What one converter answered for a row.
struct reponse {
    bool refus = false;
    std::string voitures[2], remarques, ligne;
    std::vector<double> progression;
};

std::map<std::string, reponse> linux_, web;
std::map<std::string, std::string> absents; // rows whose files are not installed, and why
std::string memoire, apres_memoire;         // the worker's answers past its memory, and after it

std::string lire_si(const std::string &chemin) {
    return fs::exists(chemin) ? lire_texte(chemin) : "";
}

reponse par_linux(const std::string &dossier, const std::string &modele,
                  const std::string &sorties) {
    reponse r;
    for (int m = 0; m < 2; ++m) {
        const std::string sortie = sorties + "/linux" + std::to_string(m + 1) + ".txt";
        fin_programme f =
            lancer(OUTIL_CONVERTIR, {"--modele", std::to_string(m + 1), modele, sortie}, dossier,
                   300, {{"LC_ALL", "C"}});
        if (f.statut != 0) {
            r.refus = true;
            r.ligne = f.erreur;
            return r;
        }
        r.voitures[m] = lire_texte(sortie);
        if (m == 0)
            r.remarques = f.erreur;
    }
    return r;
}

class conversions : public ::testing::Environment {
  public:
    void SetUp() override {
        const std::string racine = dossier_neuf("conversion_web");
        std::string lot = "[";
        for (const cas_web &c : cas()) {
            const std::string dossier = racine + "/" + c.nom;
            fs::create_directories(dossier);
            std::vector<std::string> noms = c.preparer(dossier);
            if (noms.empty()) {
                absents[c.nom] = "its files are not installed (scripts/install-deps.sh outils)";
                continue;
            }
            linux_[c.nom] = par_linux(dossier, noms[0], racine);
            lot += std::string(lot.size() > 1 ? "," : "") + "{\"fichiers\":[";
            for (std::size_t i = noms.size(); i-- > 0;)
                lot += "\"" + dossier + "/" + noms[i] + "\"" + (i ? "," : "");
            lot += "],\"sortie\":\"" + racine + "/web/" + c.nom + "\"}";
        }
        // The module's memory exhausted: the worker says so, then converts the next file.
        fs::create_directories(racine + "/memoire");
        ecrire_texte(racine + "/memoire/scan.pcd", pcd_demesure());
        lot += ",{\"fichiers\":[\"" + racine + "/memoire/scan.pcd\"],\"sortie\":\"" + racine +
               "/web/memoire\"}";
        lot += ",{\"fichiers\":[\"" + racine + "/obj/bunny.obj\"],\"sortie\":\"" + racine +
               "/web/apres_memoire\"}";
        lot += "]";
        ecrire_texte(racine + "/lot.json", lot);
        fin_programme f = lancer(
            variable("OBJET3D_NODE"),
            {variable("OBJET3D_CONVERSION_NODE"), variable("OBJET3D_WEB"), racine + "/lot.json"},
            racine, 600);
        ASSERT_EQ(f.statut, 0) << f.erreur;
        for (const auto &[nom, l] : linux_) {
            const std::string s = racine + "/web/" + nom + "/";
            reponse w;
            w.refus = fs::exists(s + "refus.txt");
            w.ligne = lire_si(s + "refus.txt");
            w.voitures[0] = lire_si(s + "voiture1.txt");
            w.voitures[1] = lire_si(s + "voiture2.txt");
            w.remarques = lire_si(s + "remarques.txt");
            std::istringstream parts(lire_si(s + "progression.txt"));
            for (double p; parts >> p;)
                w.progression.push_back(p);
            web[nom] = w;
        }
        memoire = lire_si(racine + "/web/memoire/refus.txt");
        apres_memoire = lire_si(racine + "/web/apres_memoire/voiture1.txt");
    }
};

class ConversionWeb : public ::testing::TestWithParam<cas_web> {};

TEST_P(ConversionWeb, MemesOctetsQueLinux) {
    const std::string &nom = GetParam().nom;
    if (absents.count(nom))
        GTEST_SKIP() << absents[nom];
    ASSERT_TRUE(web.count(nom)) << "the worker gave no answer";
    const reponse &l = linux_[nom], &w = web[nom];
    ASSERT_EQ(w.refus, l.refus) << "Linux: " << l.ligne << "web: " << w.ligne;
    if (l.refus) {
        EXPECT_EQ(w.ligne, l.ligne);
        EXPECT_EQ(nom.rfind("refus_", 0), 0u) << "a refusal where a car was expected: " << l.ligne;
        return;
    }
    EXPECT_NE(nom.rfind("refus_", 0), 0u) << "no refusal where one was expected";
    EXPECT_EQ(std::count(l.voitures[0].begin(), l.voitures[0].end(), '\n'), 1065);
    EXPECT_EQ(std::count(l.voitures[1].begin(), l.voitures[1].end(), '\n'), 883);
    EXPECT_TRUE(w.voitures[0] == l.voitures[0]) << "voiture1 differs";
    EXPECT_TRUE(w.voitures[1] == l.voitures[1]) << "voiture2 differs";
    EXPECT_EQ(w.remarques, l.remarques);
    // Progress only forward, within (0, 1].
    for (std::size_t i = 0; i < w.progression.size(); ++i) {
        EXPECT_GT(w.progression[i], i ? w.progression[i - 1] : 0.0);
        EXPECT_LE(w.progression[i], 1.0);
    }
}

// The rows with points without a return tell it, as the Linux converter does.
TEST(ConversionWebRemarques, PointsSansMesureDits) {
    for (const char *nom : {"pcd_texte", "pcd_binaire", "pcd_compresse"}) {
        if (!web.count(nom))
            continue;
        EXPECT_NE(web[nom].remarques.find("scan.pcd : 100 points sans mesure (NaN) écartés"),
                  std::string::npos)
            << nom << ": " << web[nom].remarques;
    }
}

// The million points take long enough to be followed: the worker told the page how far it was.
TEST(ConversionWebProgression, LaPageSuitUnGrosFichier) {
    if (!web.count("ply_binaire_million"))
        GTEST_SKIP();
    EXPECT_GE(web["ply_binaire_million"].progression.size(), 2u);
}

// Past its memory's maximum the module refuses the file as the contract words it (the readers
// alone would call it unreadable), and the same worker goes on with the next file.
TEST(ConversionWebMemoire, DitMemoireInsuffisanteEtContinue) {
    EXPECT_EQ(memoire, "scan.pcd : mémoire insuffisante\n");
    if (web.count("obj") && !web["obj"].refus) {
        EXPECT_TRUE(apres_memoire == web["obj"].voitures[0]);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, ConversionWeb, ::testing::ValuesIn(cas()),
                         [](const ::testing::TestParamInfo<cas_web> &i) { return i.param.nom; });

const auto *const environnement = ::testing::AddGlobalTestEnvironment(new conversions);

} // namespace
