// Every input the converter refuses: one line on standard error naming the file and the reason,
// a non-zero status, and the target exactly as it was, with nothing left beside it; what it
// drops from a scan; where it writes and what it never overwrites.
#include "formes.h"
#include "lancement.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <functional>
#include <limits>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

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

std::set<std::string> contenu_du_dossier(const std::string &dossier) {
    std::set<std::string> noms;
    for (const auto &f : fs::directory_iterator(dossier))
        noms.insert(f.path().filename().string());
    return noms;
}

// A scan of n points over a sphere, every k-th one without a return (NaN), k = 0 for none.
std::vector<sommet> scan_troue(int n, int k) {
    std::vector<sommet> p = sphere_fibonacci(n, 1);
    if (k > 0)
        for (std::size_t i = 0; i < p.size(); i += std::size_t(k))
            p[i] = {NAN, NAN, NAN};
    return p;
}

// A PLY of four vertices and two faces, the second one `face` (its indices counted from 0).
std::string ply_une_face(const std::string &face) {
    return "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\n"
           "property float z\nelement face 2\nproperty list uchar int vertex_indices\n"
           "end_header\n0 0 0\n1 0 0\n0 1 0\n0 0 1\n3 0 1 2\n" +
           face + "\n";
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
         "format inconnu (.abc) : ply, pcd, xyz, pts, las, obj, stl, off, gltf ou glb"},
        {"no extension", "nuage", [](const std::string &c) { texte(c, sphere_texte(2000)); },
         "format inconnu (pas d'extension) : ply, pcd, xyz, pts, las, obj, stl, off, gltf ou glb"},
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
        {"a named pipe", "tube.xyz",
         [](const std::string &c) { ASSERT_EQ(mkfifo(c.c_str(), 0644), 0); },
         "c'est un tube nommé, pas un fichier"},
        {"an endless device", "zero.pcd",
         [](const std::string &c) { fs::create_symlink("/dev/zero", c); },
         "c'est un périphérique, pas un fichier"},
        {"a face naming vertex 4 of 4", "quatre.ply",
         [](const std::string &c) { texte(c, ply_une_face("3 0 1 4")); },
         "la face 2 désigne le sommet 5, qui n'existe pas"},
        {"a negative face index", "negatif.ply",
         [](const std::string &c) { texte(c, ply_une_face("3 0 1 -1")); },
         "face 2 : indice de sommet négatif (-1)"},
        {"infinite in a scan", "inf.pcd",
         [](const std::string &c) {
             std::vector<sommet> p = scan_troue(2000, 7);
             p[41][2] = -HUGE_VAL;
             ecrire_nuage(c, p, format_nuage::pcd);
         },
         "coordonnée non finie au point 42"},
        {"a scan of missing returns only", "noir.pcd",
         [](const std::string &c) { ecrire_nuage(c, scan_troue(300, 1), format_nuage::pcd); },
         "aucun point mesuré : 300 points sans mesure (NaN)"},
        {"too few returns left in a scan", "troue.pcd",
         [](const std::string &c) { ecrire_nuage(c, scan_troue(2000, 2), format_nuage::pcd); },
         "1000 points seulement, il en faut 1065 (aucun point n'est répété) ; 1000 points sans "
         "mesure (NaN) écartés"},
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
        std::set<std::string> avant = contenu_du_dossier(dossier);

        // Refused at once: none of them needs the reading's time limit.
        fin_programme fin = lancer(OUTIL_CONVERTIR, {c.entree, "voiture1.txt"}, dossier, 20);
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
        EXPECT_EQ(contenu_du_dossier(dossier), avant);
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
        {},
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
        SCOPED_TRACE(arguments.empty() ? "" : arguments.front() + " " + arguments.back());
        fin_programme fin = lancer(OUTIL_CONVERTIR, arguments, dossier);
        EXPECT_EQ(fin.statut, 2);
        EXPECT_EQ(fin.erreur.rfind("usage : convertir_objet ", 0), 0u) << fin.erreur;
        EXPECT_EQ(fin.sortie, "");
        EXPECT_EQ(lire_texte(dossier + "/voiture1.txt"), "ancien contenu\n");
    }
    // Asked for, the usage is the answer: on standard output, status 0, whatever follows.
    for (const std::vector<std::string> &arguments :
         {std::vector<std::string>{"--help"}, {"sphere.xyz", "--help", "--bruit"}}) {
        fin_programme fin = lancer(OUTIL_CONVERTIR, arguments, dossier);
        EXPECT_EQ(fin.statut, 0);
        EXPECT_EQ(fin.sortie.rfind("usage : convertir_objet ", 0), 0u) << fin.sortie;
        EXPECT_EQ(fin.erreur, "");
    }
    EXPECT_EQ(lire_texte(dossier + "/voiture1.txt"), "ancien contenu\n");
}

// The line the converter ends on. What a crashed reading wrote (a sanitizer's report) is passed
// on before it.
std::string derniere_ligne(const std::string &erreur) {
    if (erreur.empty() || erreur.back() != '\n')
        return "";
    std::size_t debut = erreur.rfind('\n', erreur.size() - 2);
    return erreur.substr(debut == std::string::npos ? 0 : debut + 1);
}

TEST(entrees_invalides, la_sortie_qui_est_l_entree_est_refusee_par_tout_chemin) {
    std::string dossier = dossier_neuf("sortie_entree");
    ecrire_nuage(dossier + "/scan.ply", sphere_fibonacci(2000, 1), format_nuage::ply_binaire);
    const std::string source = lire_texte(dossier + "/scan.ply");
    fs::create_hard_link(dossier + "/scan.ply", dossier + "/meme.ply");
    fs::create_symlink("scan.ply", dossier + "/lien.txt");
    const std::set<std::string> avant = contenu_du_dossier(dossier);
    for (const char *sortie : {"scan.ply", "./scan.ply", "meme.ply", "lien.txt"}) {
        SCOPED_TRACE(sortie);
        fin_programme fin = lancer(OUTIL_CONVERTIR, {"scan.ply", sortie}, dossier);
        EXPECT_EQ(fin.statut, 1);
        EXPECT_EQ(fin.erreur,
                  std::string(sortie) + " : c'est aussi le fichier d'entrée, qui reste tel quel\n");
        EXPECT_EQ(lire_texte(dossier + "/scan.ply"), source);
        EXPECT_EQ(contenu_du_dossier(dossier), avant);
    }
    EXPECT_TRUE(fs::is_symlink(dossier + "/lien.txt"));
}

// A link to a car file stays a link: the file at its end gets the text, through a relative link
// to another folder and a link to that link.
TEST(entrees_invalides, une_sortie_en_lien_symbolique_est_ecrite_au_bout_du_lien) {
    std::string dossier = dossier_neuf("sortie_lien");
    ecrire_texte(dossier + "/sphere.xyz", sphere_texte(2000));
    fs::create_directory(dossier + "/voitures");
    ecrire_texte(dossier + "/voitures/mienne.txt", "ancien contenu\n");
    chmod((dossier + "/voitures/mienne.txt").c_str(), 0600);
    fs::create_symlink("voitures/mienne.txt", dossier + "/lien.txt");
    fs::create_symlink("lien.txt", dossier + "/voiture1.txt");
    fin_programme fin = lancer(OUTIL_CONVERTIR, {"sphere.xyz", "voiture1.txt"}, dossier);
    ASSERT_EQ(fin.statut, 0) << fin.erreur;
    EXPECT_TRUE(fs::is_symlink(dossier + "/voiture1.txt"));
    EXPECT_EQ(fs::read_symlink(dossier + "/voiture1.txt"), "lien.txt");
    EXPECT_TRUE(fs::is_symlink(dossier + "/lien.txt"));
    EXPECT_EQ(lire_voiture(dossier + "/voitures/mienne.txt").size(), 1065u);
    EXPECT_EQ(fs::status(dossier + "/voitures/mienne.txt").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(contenu_du_dossier(dossier + "/voitures"), std::set<std::string>{"mienne.txt"});
    EXPECT_EQ(contenu_du_dossier(dossier),
              (std::set<std::string>{"lien.txt", "sphere.xyz", "voiture1.txt", "voitures"}));
}

// An organised scan marks its missing returns as NaN: they are dropped, counted in one line, and
// the rest converts to the same bytes as the scan without them.
TEST(entrees_invalides, les_points_sans_mesure_sont_ecartes_et_comptes) {
    std::string dossier = dossier_neuf("sans_mesure");
    std::vector<sommet> troue = scan_troue(3000, 4), mesures;
    for (const sommet &p : troue)
        if (!std::isnan(p[0]))
            mesures.push_back(p);
    ecrire_nuage(dossier + "/troue.pcd", troue, format_nuage::pcd);
    ecrire_nuage(dossier + "/mesures.pcd", mesures, format_nuage::pcd);
    ecrire_nuage(dossier + "/troue.xyz", troue, format_nuage::xyz);
    ASSERT_EQ(lancer(OUTIL_CONVERTIR, {"mesures.pcd", "attendu.txt"}, dossier).statut, 0);
    for (const char *entree : {"troue.pcd", "troue.xyz"}) {
        SCOPED_TRACE(entree);
        fin_programme fin = lancer(OUTIL_CONVERTIR, {entree, "voiture1.txt"}, dossier);
        EXPECT_EQ(fin.statut, 0);
        EXPECT_EQ(fin.erreur, std::string(entree) + " : 750 points sans mesure (NaN) écartés\n");
        EXPECT_EQ(lire_texte(dossier + "/voiture1.txt"), lire_texte(dossier + "/attendu.txt"));
    }
}

// A sparse file of 2 GB holds a few bytes: the reading it gets is bounded by those, whatever
// the reader does with the zeros, and a reading that outlasts its time is stopped.
TEST(entrees_invalides, une_lecture_demesuree_est_arretee_vite) {
    std::string dossier = dossier_neuf("demesure");
    ecrire_texte(dossier + "/creux.off", "OFF\n");
    fs::resize_file(dossier + "/creux.off", std::uintmax_t(2) << 30);
    ecrire_nuage(dossier + "/grand.ply", sphere_fibonacci(300000, 1), format_nuage::ply_binaire);
    ecrire_texte(dossier + "/voiture1.txt", "ancien contenu\n");
    const std::set<std::string> avant = contenu_du_dossier(dossier);

    auto debut = std::chrono::steady_clock::now();
    fin_programme fin = lancer(OUTIL_CONVERTIR, {"creux.off", "voiture1.txt"}, dossier, 30);
    double secondes =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
    EXPECT_EQ(fin.statut, 1) << (fin.encore_vivant ? "still running after 30 s" : fin.erreur);
    EXPECT_EQ(derniere_ligne(fin.erreur).rfind("creux.off : ", 0), 0u) << fin.erreur;
    EXPECT_LT(fin.memoire_mo, 1024);
    EXPECT_LT(secondes, 15);

    fin = lancer(OUTIL_CONVERTIR, {"grand.ply", "voiture1.txt"}, dossier, 30,
                 {{"OBJET3D_LECTURE_SECONDES", "0.001"}});
    EXPECT_EQ(fin.statut, 1);
    EXPECT_EQ(fin.erreur, "grand.ply : illisible (la lecture a dépassé 0.001 s)\n");
    EXPECT_EQ(lire_texte(dossier + "/voiture1.txt"), "ancien contenu\n");
    EXPECT_EQ(contenu_du_dossier(dossier), avant);
}

// Inputs that crashed a reader (found by the fuzz target, or known in Open3D), one per file:
// the first line names the format, the rest is the file. Read in the child process, each ends
// the converter with status 1 and its line, never with a crash.
TEST(entrees_invalides, les_plantages_connus_finissent_sur_une_ligne) {
    int vus = 0;
    for (const auto &f : fs::directory_iterator(OBJET3D_PLANTAGES_CONVERTIR)) {
        SCOPED_TRACE(f.path().filename().string());
        std::string contenu = lire_texte(f.path().string());
        std::size_t fin_ligne = contenu.find('\n');
        ASSERT_NE(fin_ligne, std::string::npos);
        std::string entree = "entree." + contenu.substr(0, fin_ligne);
        std::string dossier = dossier_neuf("plantage");
        ecrire_texte(dossier + "/" + entree, contenu.substr(fin_ligne + 1));
        ecrire_texte(dossier + "/voiture1.txt", "ancien contenu\n");
        const std::set<std::string> avant = contenu_du_dossier(dossier);
        fin_programme fin = lancer(OUTIL_CONVERTIR, {entree, "voiture1.txt"}, dossier, 60);
        EXPECT_EQ(fin.statut, 1) << fin.erreur;
        EXPECT_EQ(derniere_ligne(fin.erreur).rfind(entree + " : ", 0), 0u) << fin.erreur;
        EXPECT_EQ(lire_texte(dossier + "/voiture1.txt"), "ancien contenu\n");
        EXPECT_EQ(contenu_du_dossier(dossier), avant);
        ++vus;
    }
    EXPECT_GT(vus, 0) << "no file in " << OBJET3D_PLANTAGES_CONVERTIR;
}

// Interrupted while it works, the converter leaves nothing new beside the target: the temporary
// file it reserved at the start is gone and the target is as it was.
TEST(entrees_invalides, une_conversion_interrompue_ne_laisse_rien) {
    std::string dossier = dossier_neuf("interruption");
    ecrire_nuage(dossier + "/scan.ply", sphere_fibonacci(3000000, 1), format_nuage::ply_binaire);
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(signal));
        ecrire_texte(dossier + "/voiture1.txt", "ancien contenu\n");
        const std::set<std::string> avant = contenu_du_dossier(dossier);
        // One thread: thinning three million points takes it about a second.
        programme_lance p = demarrer(OUTIL_CONVERTIR, {"scan.ply", "voiture1.txt"}, dossier,
                                     {{"OBJET3D_FILS", "1"}});
        const std::string temporaire = "voiture1.txt.tmp" + std::to_string(p.pid);
        auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!fs::exists(dossier + "/" + temporaire) && std::chrono::steady_clock::now() < limite)
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        EXPECT_TRUE(fs::exists(dossier + "/" + temporaire)) << "no " << temporaire;
        kill(p.pid, signal);
        fin_programme fin = attendre(p, 20);
        EXPECT_EQ(fin.statut, 128 + signal) << fin.erreur;
        EXPECT_EQ(lire_texte(dossier + "/voiture1.txt"), "ancien contenu\n");
        EXPECT_EQ(contenu_du_dossier(dossier), avant);
    }
}

struct cas_donnees {
    const char *nom;
    variables env;
    std::vector<std::string> options;
    const char *attendu; // where the car file goes, from the test's folder
};

// Given no output, the converter writes into the user's data folder, where the launcher looks
// for the user's own cars first, makes the folders it lacks and says where it wrote.
TEST(entrees_invalides, sans_sortie_la_voiture_va_dans_le_dossier_de_donnees) {
    std::string dossier = dossier_neuf("donnees");
    ecrire_texte(dossier + "/sphere.xyz", sphere_texte(3000));
    const cas_donnees cas[] = {
        {"XDG_DATA_HOME", {{"XDG_DATA_HOME", dossier + "/xdg"}}, {}, "xdg/objet3d/voiture1.txt"},
        {"model 2",
         {{"XDG_DATA_HOME", dossier + "/xdg"}},
         {"--modele", "2"},
         "xdg/objet3d/voiture2.txt"},
        {"empty XDG_DATA_HOME",
         {{"XDG_DATA_HOME", ""}, {"HOME", dossier + "/maison"}},
         {},
         "maison/.local/share/objet3d/voiture1.txt"},
        {"relative XDG_DATA_HOME",
         {{"XDG_DATA_HOME", "xdg"}, {"HOME", dossier + "/maison"}},
         {"--modele", "2"},
         "maison/.local/share/objet3d/voiture2.txt"},
    };
    mode_t masque = umask(0);
    umask(masque);
    for (const cas_donnees &c : cas) {
        SCOPED_TRACE(c.nom);
        std::vector<std::string> arguments = c.options;
        arguments.push_back("sphere.xyz");
        fin_programme fin = lancer(OUTIL_CONVERTIR, arguments, dossier, 60, c.env);
        std::string chemin = dossier + "/" + c.attendu;
        EXPECT_EQ(fin.statut, 0) << fin.erreur;
        EXPECT_EQ(fin.erreur, "écrit dans " + chemin + "\n");
        EXPECT_EQ(lire_voiture(chemin).size(), c.options.empty() ? 1065u : 883u);
        struct stat etat;
        ASSERT_EQ(stat(fs::path(chemin).parent_path().c_str(), &etat), 0);
        EXPECT_EQ(etat.st_mode & 0777, 0755 & ~masque);
    }
    // A refused input makes no folder.
    fin_programme fin = lancer(OUTIL_CONVERTIR, {"absent.xyz"}, dossier, 60,
                               {{"XDG_DATA_HOME", dossier + "/neuf"}});
    EXPECT_EQ(fin.statut, 1);
    EXPECT_EQ(fin.erreur, "absent.xyz : fichier introuvable\n");
    EXPECT_FALSE(fs::exists(dossier + "/neuf"));
}

} // namespace
