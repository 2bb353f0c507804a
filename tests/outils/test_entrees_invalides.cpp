// Every input the converter refuses: one line on standard error naming the file and the reason,
// a non-zero status, and the target exactly as it was, with nothing left beside it.
#include "formes.h"
#include "lancement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <set>

namespace {

std::string lignes(int n, const std::string &ligne) {
    std::string t;
    for (int i = 0; i < n; ++i)
        t += ligne;
    return t;
}

std::string sphere_texte(int n) {
    std::string t;
    for (const sommet &p : sphere_fibonacci(n, 1))
        t += std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]) + "\n";
    return t;
}

std::string obj(const maillage &m, bool avec_faces) {
    std::string t;
    for (const sommet &s : m.sommets)
        t += "v " + std::to_string(s[0]) + " " + std::to_string(s[1]) + " " + std::to_string(s[2]) +
             "\n";
    if (avec_faces)
        for (const face &f : m.faces)
            t += "f " + std::to_string(f[0] + 1) + " " + std::to_string(f[1] + 1) + " " +
                 std::to_string(f[2] + 1) + "\n";
    return t;
}

struct cas_refus {
    const char *nom;
    const char *entree;
    std::function<void(const std::string &chemin)> preparer; // makes the input, or not
    const char *raison;                                      // what follows "<file> : "
};

void texte(const std::string &chemin, const std::string &t) {
    ecrire_texte(chemin, t);
}

TEST(entrees_invalides, chaque_refus_nomme_le_fichier_et_laisse_la_cible_intacte) {
    maillage plat; // three faces whose corners lie on one line: no area to sample
    plat.sommets = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}};
    plat.faces = {{0, 1, 2}, {1, 2, 3}, {0, 1, 3}};
    const cas_refus cas[] = {
        {"missing file", "absent.xyz", nullptr, "fichier introuvable"},
        {"a folder", "dossier.ply",
         [](const std::string &c) { std::filesystem::create_directory(c); },
         "c'est un dossier, pas un fichier"},
        {"unknown format", "nuage.abc", [](const std::string &c) { texte(c, sphere_texte(2000)); },
         "format inconnu (.abc) : ply, pcd, xyz, pts, obj, stl, off, gltf ou glb"},
        {"no extension", "nuage", [](const std::string &c) { texte(c, sphere_texte(2000)); },
         "format inconnu (pas d'extension) : ply, pcd, xyz, pts, obj, stl, off, gltf ou glb"},
        {"empty file", "vide.xyz", [](const std::string &c) { texte(c, ""); },
         "fichier vide : aucun point"},
        {"empty cloud", "blanc.xyz", [](const std::string &c) { texte(c, "\n\n  \n"); },
         "aucun point"},
        {"mesh of bare vertices", "sommets.obj",
         [](const std::string &c) { texte(c, obj(boite(1, 1, 1), false)); }, "maillage sans face"},
        {"mesh of edges, no faces", "aretes.obj",
         [](const std::string &c) { texte(c, "v 0 0 0\nv 1 0 0\nv 0 1 0\nl 1 2\nl 2 3\n"); },
         "maillage sans face"},
        {"fewer points than the count", "huit.xyz",
         [](const std::string &c) { texte(c, sphere_texte(15)); },
         "15 points seulement, il en faut 1065 (aucun point n'est répété)"},
        {"fewer distinct points than the count", "repetes.xyz",
         [](const std::string &c) { texte(c, lignes(200, sphere_texte(10))); },
         "10 points distincts seulement, il en faut 1065 (aucun point n'est répété)"},
        {"not a number", "nan.xyz",
         [](const std::string &c) { texte(c, sphere_texte(1500) + "nan 0 0\n"); },
         "coordonnée non finie au point 1501"},
        {"infinite", "inf.ply",
         [](const std::string &c) {
             std::vector<sommet> p = sphere_fibonacci(2000, 1);
             p[41][2] = HUGE_VAL;
             ecrire_nuage(c, p, format_nuage::ply_binaire);
         },
         "coordonnée non finie au point 42"},
        {"extent beyond a double", "immense.xyz",
         [](const std::string &c) { texte(c, "1e308 0 0\n-1e308 0 0\n" + sphere_texte(2000)); },
         "coordonnées trop grandes : l'étendue de l'objet déborde"},
        {"all points the same", "point.xyz",
         [](const std::string &c) { texte(c, lignes(2000, "1.5 -2 3\n")); },
         "objet dégénéré : tous les points sont confondus"},
        {"mesh without area", "plat.off",
         [&plat](const std::string &c) { ecrire_maillage(c, plat, format_maillage::off); },
         "objet dégénéré : toutes ses faces ont une aire nulle"},
        {"truncated PLY", "coupe.ply",
         [](const std::string &c) {
             texte(c, "ply\nformat ascii 1.0\nelement vertex 2000\nproperty float x\nproperty "
                      "float y\nproperty float z\nend_header\n1 2 3\n4 5");
         },
         "illisible au format PLY ("},
    };
    for (const cas_refus &c : cas) {
        SCOPED_TRACE(c.nom);
        std::string dossier = dossier_neuf("refus");
        if (c.preparer)
            c.preparer(dossier + "/" + c.entree);
        ecrire_texte(dossier + "/voiture1.txt", "ancien contenu\n");
        std::set<std::string> avant;
        for (const auto &f : std::filesystem::directory_iterator(dossier))
            avant.insert(f.path().filename().string());

        fin_programme fin = lancer(OUTIL_CONVERTIR, {c.entree, "voiture1.txt"}, dossier);
        EXPECT_EQ(fin.statut, 1);
        std::string attendu = std::string(c.entree) + " : " + c.raison;
        if (attendu.size() > 2 && attendu.compare(attendu.size() - 2, 2, " (") == 0) {
            EXPECT_EQ(fin.erreur.rfind(attendu, 0), 0u) << fin.erreur;
            EXPECT_EQ(fin.erreur.find('\n'), fin.erreur.size() - 1) << fin.erreur;
            EXPECT_EQ(fin.erreur.rfind(")\n"), fin.erreur.size() - 2) << fin.erreur;
        } else {
            EXPECT_EQ(fin.erreur, attendu + "\n");
        }
        EXPECT_EQ(lire_texte(dossier + "/voiture1.txt"), "ancien contenu\n");
        std::set<std::string> apres;
        for (const auto &f : std::filesystem::directory_iterator(dossier))
            apres.insert(f.path().filename().string());
        EXPECT_EQ(apres, avant);
    }
}

TEST(entrees_invalides, une_cible_impossible_a_ecrire_est_nommee) {
    std::string dossier = dossier_neuf("cible_absente");
    ecrire_texte(dossier + "/sphere.xyz", sphere_texte(2000));
    fin_programme fin = lancer(OUTIL_CONVERTIR, {"sphere.xyz", "absent/voiture1.txt"}, dossier);
    EXPECT_EQ(fin.statut, 1);
    EXPECT_EQ(
        fin.erreur.rfind("absent/voiture1.txt : impossible de créer absent/voiture1.txt.tmp", 0),
        0u)
        << fin.erreur;
    EXPECT_NE(fin.erreur.find("(No such file or directory)\n"), std::string::npos) << fin.erreur;
    EXPECT_FALSE(std::filesystem::exists(dossier + "/absent"));
}

TEST(entrees_invalides, une_commande_mal_formee_affiche_l_usage) {
    const std::vector<std::string> cas[] = {
        {"sphere.xyz"},
        {"sphere.xyz", "voiture1.txt", "autre.txt"},
        {"--modele", "3", "sphere.xyz", "voiture1.txt"},
        {"--haut", "w", "sphere.xyz", "voiture1.txt"},
        {"--taille", "0", "sphere.xyz", "voiture1.txt"},
        {"--taille", "-5", "sphere.xyz", "voiture1.txt"},
        {"--taille", "nan", "sphere.xyz", "voiture1.txt"},
        {"--taille", "12abc", "sphere.xyz", "voiture1.txt"},
        {"--bruit", "sphere.xyz", "voiture1.txt"},
        {"sphere.xyz", "voiture1.txt", "--modele"},
    };
    std::string dossier = dossier_neuf("usage");
    ecrire_texte(dossier + "/sphere.xyz", sphere_texte(2000));
    ecrire_texte(dossier + "/voiture1.txt", "ancien contenu\n");
    for (const std::vector<std::string> &arguments : cas) {
        SCOPED_TRACE(arguments.front() + " " + arguments.back());
        fin_programme fin = lancer(OUTIL_CONVERTIR, arguments, dossier);
        EXPECT_EQ(fin.statut, 2);
        EXPECT_EQ(fin.erreur.rfind("usage : convertir_objet ", 0), 0u) << fin.erreur;
        EXPECT_EQ(lire_texte(dossier + "/voiture1.txt"), "ancien contenu\n");
    }
}

} // namespace
