// Every input the converter refuses: one line on standard error naming the file and the reason,
// a non-zero status, and the target exactly as it was, with nothing left beside it; what it
// drops from a scan; where it writes and what it never overwrites.
#include "formes.h"
#include "lancement.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <limits>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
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
        {"a mesh of 1e200 coordinates, whose area overflows", "geant.off",
         [](const std::string &c) {
             texte(c, "OFF\n4 2 0\n0 0 0\n1e200 0 0\n0 1e200 0\n0 0 1e200\n3 0 1 2\n"
                      "3 0 1 3\n");
         },
         "coordonnées trop grandes : l'étendue de l'objet déborde"},
        {"a 10 MB data URI that does not decode, quoted short", "uri.gltf",
         [](const std::string &c) {
             texte(c, "{\"asset\":{\"version\":\"2.0\"},\"buffers\":[{\"byteLength\":36,"
                      "\"uri\":\"data:application/octet-stream;base64," +
                          std::string(10 << 20, '!') + "\"}]}");
         },
         "tampon 0 : URI data: mal formée (caractère 1 hors de base64)"},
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
            EXPECT_EQ(fin.erreur.rfind(attendu, 0), 0u) << fin.erreur.substr(0, 200);
            EXPECT_LT(fin.erreur.size(), 2000u);
            EXPECT_EQ(fin.erreur.find('\n'), fin.erreur.size() - 1) << fin.erreur;
            EXPECT_EQ(fin.erreur.rfind(")\n"), fin.erreur.size() - 2) << fin.erreur;
        } else {
            EXPECT_EQ(fin.erreur, attendu + "\n");
        }
        EXPECT_EQ(lire_texte(dossier + "/voiture1.txt"), "ancien contenu\n");
        EXPECT_EQ(contenu_du_dossier(dossier), avant);
    }
}

struct cas_cible {
    const char *nom;
    std::string sortie;
    std::function<void(const std::string &chemin)> preparer; // makes the target, or not
    std::string raison;                                      // what follows "<target> : "
};

// A target that cannot take the car is refused at once, before the reading: the input is a PLY
// cut short, which the reading would refuse with a reason of its own.
TEST(entrees_invalides, une_cible_impossible_a_ecrire_est_refusee_d_emblee) {
    const cas_cible cas[] = {
        {"a missing folder", "absent/voiture1.txt", nullptr,
         "impossible d'écrire dans le dossier absent (No such file or directory)"},
        {"a folder", "voitures", [](const std::string &c) { fs::create_directory(c); },
         "c'est un dossier, pas un fichier"},
        {"a socket", "prise",
         [](const std::string &c) {
             int s = socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un adresse{};
             adresse.sun_family = AF_UNIX;
             ASSERT_LT(c.size(), sizeof adresse.sun_path);
             std::memcpy(adresse.sun_path, c.c_str(), c.size() + 1);
             ASSERT_EQ(bind(s, reinterpret_cast<sockaddr *>(&adresse), sizeof adresse), 0);
             close(s);
         },
         "c'est une socket, pas un fichier"},
        {"a name longer than a name can be", std::string(256, 'v'), nullptr,
         "écriture impossible (File name too long)"},
    };
    for (const cas_cible &c : cas) {
        SCOPED_TRACE(c.nom);
        // A socket's path is short: the folder's name is too.
        std::string dossier = dossier_neuf("c");
        texte(dossier + "/coupe.ply",
              "ply\nformat ascii 1.0\nelement vertex 2000\nproperty float x\nproperty float "
              "y\nproperty float z\nend_header\n1 2 3\n4 5");
        if (c.preparer)
            c.preparer(dossier + "/" + c.sortie);
        const std::set<std::string> avant = contenu_du_dossier(dossier);
        fin_programme fin = lancer(OUTIL_CONVERTIR, {"coupe.ply", c.sortie}, dossier);
        EXPECT_EQ(fin.statut, 1);
        EXPECT_EQ(fin.erreur, c.sortie + " : " + c.raison + "\n");
        EXPECT_EQ(contenu_du_dossier(dossier), avant);
    }
}

// A target that is not a regular file is never replaced: a FIFO or a character device is written
// into as it is (a full one refuses the text, status 1), /dev/stdout into a pipe too; a name of
// 250 bytes, whose temporary file needs a short name, is written.
TEST(entrees_invalides, une_cible_speciale_est_ecrite_dedans) {
    std::string dossier = dossier_neuf("speciale");
    ecrire_texte(dossier + "/sphere.xyz", sphere_texte(2000));
    ASSERT_EQ(lancer(OUTIL_CONVERTIR, {"sphere.xyz", "attendu.txt"}, dossier).statut, 0);
    const std::string attendu = lire_texte(dossier + "/attendu.txt");
    const std::string long_nom(250, 'v');
    fin_programme fin = lancer(OUTIL_CONVERTIR, {"sphere.xyz", long_nom}, dossier);
    EXPECT_EQ(fin.statut, 0) << fin.erreur;
    EXPECT_EQ(lire_texte(dossier + "/" + long_nom), attendu);

    // The FIFO's reader is there first, so that the text waits in the pipe.
    ASSERT_EQ(mkfifo((dossier + "/tube").c_str(), 0644), 0);
    int lecteur = open((dossier + "/tube").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(lecteur, 0);
    fin = lancer(OUTIL_CONVERTIR, {"sphere.xyz", "tube"}, dossier);
    EXPECT_EQ(fin.statut, 0) << fin.erreur;
    std::string recu(attendu.size() + 1, '\0');
    ssize_t n = read(lecteur, &recu[0], recu.size());
    close(lecteur);
    recu.resize(n > 0 ? std::size_t(n) : 0);
    EXPECT_EQ(recu, attendu);
    EXPECT_TRUE(fs::is_fifo(dossier + "/tube"));

    fin = lancer(
        "/bin/sh",
        {"-c", "{ \"$0\" sphere.xyz /dev/stdout; echo $? > statut; } | cat", OUTIL_CONVERTIR},
        dossier);
    EXPECT_EQ(fin.sortie, attendu);
    EXPECT_EQ(lire_texte(dossier + "/statut"), "0\n") << fin.erreur;

    // Device nodes of its own (null and full) where the test may make them, as root.
    struct peripherique {
        const char *nom;
        unsigned mineur;
        int statut;
        const char *erreur;
    };
    for (const peripherique &p : {peripherique{"nul", 3, 0, ""},
                                  peripherique{"plein", 7, 1,
                                               "plein : écriture impossible (No space left on "
                                               "device)\n"}}) {
        SCOPED_TRACE(p.nom);
        std::string chemin = dossier + "/" + p.nom;
        if (mknod(chemin.c_str(), S_IFCHR | 0666, makedev(1, p.mineur)) != 0) {
            std::printf("no device node of its own (%s): not root\n", std::strerror(errno));
            continue;
        }
        fin = lancer(OUTIL_CONVERTIR, {"sphere.xyz", p.nom}, dossier);
        EXPECT_EQ(fin.statut, p.statut);
        EXPECT_EQ(fin.erreur, p.erreur);
        struct stat etat;
        ASSERT_EQ(lstat(chemin.c_str(), &etat), 0);
        EXPECT_TRUE(S_ISCHR(etat.st_mode));
        EXPECT_EQ(etat.st_rdev, makedev(1, p.mineur));
    }
    std::set<std::string> noms{"attendu.txt", long_nom, "sphere.xyz", "statut", "tube"};
    for (const char *p : {"nul", "plein"})
        if (fs::exists(fs::symlink_status(dossier + "/" + p)))
            noms.insert(p);
    EXPECT_EQ(contenu_du_dossier(dossier), noms);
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
        {"--taille", "inf", "sphere.xyz", "voiture1.txt"},
        {"--taille", "1e6", "sphere.xyz", "voiture1.txt"},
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
    fin_programme fin = lancer(OUTIL_CONVERTIR, {"--version", "--bruit"}, dossier);
    EXPECT_EQ(fin.statut, 0);
    EXPECT_EQ(fin.sortie, "objet3d-convertir " OBJET3D_VERSION "\n");
    EXPECT_EQ(fin.erreur, "");
    EXPECT_EQ(lire_texte(dossier + "/voiture1.txt"), "ancien contenu\n");
    // After "--", a name that starts with "-" is a file.
    fs::copy_file(dossier + "/sphere.xyz", dossier + "/-sphere.xyz");
    fin = lancer(OUTIL_CONVERTIR, {"--", "-sphere.xyz", "-voiture1.txt"}, dossier);
    EXPECT_EQ(fin.statut, 0) << fin.erreur;
    EXPECT_EQ(lire_voiture(dossier + "/-voiture1.txt").size(), 1065u);
}

// Control bytes from a file's name or its content reach the terminal escaped, and the refusal
// stays one line; accents are kept as they are.
TEST(entrees_invalides, les_octets_de_controle_sont_echappes) {
    const std::pair<std::string, std::string> cas[] = {
        {"nom\x1b[31m\n.xyz", "nom\\x1b[31m\\n.xyz : fichier introuvable\n"},
        {"cloche\a\xc2\x9b\t.xyz", "cloche\\x07\\u009b\\t.xyz : fichier introuvable\n"},
        {"été.xyz", "été.xyz : fichier introuvable\n"},
        {"controle.obj", "controle.obj : ligne 4 : indice de sommet illisible (« "
                         "\\x1b]0;titre\\x07 »)\n"},
    };
    std::string dossier = dossier_neuf("controle");
    ecrire_texte(dossier + "/controle.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 \x1b]0;titre\a\n");
    for (const auto &[entree, attendu] : cas) {
        SCOPED_TRACE(attendu);
        fin_programme fin = lancer(OUTIL_CONVERTIR, {entree, "voiture1.txt"}, dossier);
        EXPECT_EQ(fin.statut, 1);
        EXPECT_EQ(fin.erreur, attendu);
    }
}

// A car whose points fall on one another once rounded to the hundredth would show fewer points
// than its file counts: it is refused, with what to do, and the target stays as it was.
TEST(entrees_invalides, une_voiture_ecrasee_est_refusee) {
    const std::pair<std::vector<std::string>, std::string> cas[] = {
        {{"--taille", "0.0001"},
         "objet écrasé : 1064 points sur 1065 tombent sur un autre au centième près ; donnez une "
         "--taille plus grande (ou ôtez les points isolés loin de l'objet)\n"},
        {{"--taille", "0.01", "--modele", "2"}, "objet écrasé : "},
    };
    std::string dossier = dossier_neuf("ecrasee");
    ecrire_texte(dossier + "/sphere.xyz", sphere_texte(3000));
    ecrire_texte(dossier + "/voiture1.txt", "ancien contenu\n");
    const std::set<std::string> avant = contenu_du_dossier(dossier);
    for (const auto &[options, raison] : cas) {
        SCOPED_TRACE(options[1]);
        std::vector<std::string> arguments = options;
        arguments.insert(arguments.end(), {"sphere.xyz", "voiture1.txt"});
        fin_programme fin = lancer(OUTIL_CONVERTIR, arguments, dossier);
        EXPECT_EQ(fin.statut, 1);
        EXPECT_EQ(fin.erreur.rfind("sphere.xyz : " + raison, 0), 0u) << fin.erreur;
        EXPECT_EQ(fin.erreur.find('\n'), fin.erreur.size() - 1) << fin.erreur;
        EXPECT_EQ(lire_texte(dossier + "/voiture1.txt"), "ancien contenu\n");
        EXPECT_EQ(contenu_du_dossier(dossier), avant);
    }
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

// A link to a car file stays a link: the file at its end gets the text. The links live in
// folders other than the working one and lead on relatively, each from its own folder, through
// a link to a link.
TEST(entrees_invalides, une_sortie_en_lien_symbolique_est_ecrite_au_bout_du_lien) {
    std::string dossier = dossier_neuf("sortie_lien");
    ecrire_texte(dossier + "/sphere.xyz", sphere_texte(2000));
    for (const char *d : {"/voitures", "/liens", "/autres"})
        fs::create_directory(dossier + d);
    ecrire_texte(dossier + "/voitures/mienne.txt", "ancien contenu\n");
    chmod((dossier + "/voitures/mienne.txt").c_str(), 0600);
    fs::create_symlink("../voitures/mienne.txt", dossier + "/autres/lien.txt");
    fs::create_symlink("../autres/lien.txt", dossier + "/liens/voiture1.txt");
    fin_programme fin = lancer(OUTIL_CONVERTIR, {"sphere.xyz", "liens/voiture1.txt"}, dossier);
    ASSERT_EQ(fin.statut, 0) << fin.erreur;
    EXPECT_EQ(fs::read_symlink(dossier + "/liens/voiture1.txt"), "../autres/lien.txt");
    EXPECT_EQ(fs::read_symlink(dossier + "/autres/lien.txt"), "../voitures/mienne.txt");
    EXPECT_EQ(lire_voiture(dossier + "/voitures/mienne.txt").size(), 1065u);
    EXPECT_EQ(fs::status(dossier + "/voitures/mienne.txt").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(contenu_du_dossier(dossier + "/voitures"), std::set<std::string>{"mienne.txt"});
    EXPECT_EQ(contenu_du_dossier(dossier + "/liens"), std::set<std::string>{"voiture1.txt"});
    EXPECT_EQ(contenu_du_dossier(dossier + "/autres"), std::set<std::string>{"lien.txt"});
    EXPECT_EQ(contenu_du_dossier(dossier),
              (std::set<std::string>{"autres", "liens", "sphere.xyz", "voitures"}));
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

// A sparse file holds a few bytes whatever its size: the reading gets the budget of those. A
// PLY mesh of 2 GB announcing as many vertices as its size holds, read as zeros, meets the
// memory limit within a second; a binary STL of 16 GB, its facets zeros (flat, kept nowhere),
// would read for a minute: its reading is stopped at the time limit given, measured from the
// moment the reading child appears, not long after (the processor-time limit behind it comes
// later, at least a second on).
TEST(entrees_invalides, une_lecture_demesuree_est_arretee_vite) {
    std::string dossier = dossier_neuf("demesure");
    ecrire_texte(dossier + "/creux.ply",
                 "ply\nformat binary_little_endian 1.0\nelement vertex 178956970\n"
                 "property float x\nproperty float y\nproperty float z\nelement face 1\n"
                 "property list uchar int vertex_indices\nend_header\n");
    fs::resize_file(dossier + "/creux.ply", std::uintmax_t(2) << 30);
    std::string stl(80, ' ');
    const std::uint64_t taille = std::uint64_t(16) << 30;
    const std::uint32_t facettes = std::uint32_t((taille - 84) / 50);
    stl.append(reinterpret_cast<const char *>(&facettes), 4);
    ecrire_texte(dossier + "/creux.stl", stl);
    fs::resize_file(dossier + "/creux.stl", 84 + 50 * std::uintmax_t(facettes));
    ecrire_texte(dossier + "/voiture1.txt", "ancien contenu\n");
    const std::set<std::string> avant = contenu_du_dossier(dossier);

    auto debut = std::chrono::steady_clock::now();
    fin_programme fin = lancer(OUTIL_CONVERTIR, {"creux.ply", "voiture1.txt"}, dossier, 30);
    double secondes =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
    EXPECT_EQ(fin.statut, 1) << (fin.encore_vivant ? "still running after 30 s" : fin.erreur);
    // An AddressSanitizer build aborts where a plain one throws: the line's start is the same.
    EXPECT_EQ(derniere_ligne(fin.erreur).rfind("creux.ply : illisible (la lecture a ", 0), 0u)
        << fin.erreur;
    EXPECT_LT(fin.memoire_mo, 1024);
    EXPECT_LT(secondes, 15);

    const double limite = 0.5;
    programme_lance p = demarrer(OUTIL_CONVERTIR, {"creux.stl", "voiture1.txt"}, dossier,
                                 {{"OBJET3D_LECTURE_SECONDES", "0.5"}});
    EXPECT_GT(attendre_un_enfant(p.pid, 20), 0) << "no reading child";
    debut = std::chrono::steady_clock::now();
    fin = attendre(p, 60);
    secondes = std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
    EXPECT_EQ(fin.statut, 1);
    EXPECT_EQ(fin.erreur, "creux.stl : illisible (la lecture a dépassé 0.5 s)\n");
    EXPECT_LT(secondes, limite + 1);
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

// Interrupted while it reads, the converter leaves nothing new beside the target, and no reading
// child running: no temporary file exists before the text is written (not even after SIGKILL,
// which no handler sees), and the child ends with its parent. The child is stopped first, so that
// only its parent's end can end it.
TEST(entrees_invalides, une_conversion_interrompue_ne_laisse_rien) {
    std::string dossier = dossier_neuf("interruption");
    ecrire_nuage(dossier + "/scan.ply", sphere_fibonacci(3000000, 1), format_nuage::ply_binaire);
    for (int signal : {SIGINT, SIGTERM, SIGKILL}) {
        SCOPED_TRACE(strsignal(signal));
        ecrire_texte(dossier + "/voiture1.txt", "ancien contenu\n");
        const std::set<std::string> avant = contenu_du_dossier(dossier);
        programme_lance p = demarrer(OUTIL_CONVERTIR, {"scan.ply", "voiture1.txt"}, dossier,
                                     {{"OBJET3D_FILS", "1"}});
        pid_t lecture = attendre_un_enfant(p.pid, 20);
        EXPECT_GT(lecture, 0) << "no reading child";
        // Stopped once it reads, so that it has told the kernel to end it with its parent.
        EXPECT_TRUE(lecture > 0 && attendre_fichier_ouvert(lecture, "/scan.ply", 20));
        if (lecture > 0)
            kill(lecture, SIGSTOP);
        EXPECT_EQ(contenu_du_dossier(dossier), avant);
        kill(p.pid, signal);
        fin_programme fin = attendre(p, 20);
        EXPECT_EQ(fin.signal, signal) << fin.statut << " " << fin.erreur;
        EXPECT_EQ(lire_texte(dossier + "/voiture1.txt"), "ancien contenu\n");
        EXPECT_EQ(contenu_du_dossier(dossier), avant);
        if (lecture <= 0)
            continue;
        auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (encore_en_vie(lecture) && std::chrono::steady_clock::now() < limite)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_FALSE(encore_en_vie(lecture)) << "the reading child runs on";
        if (encore_en_vie(lecture))
            kill(lecture, SIGKILL);
    }
}

// A signal ignored when the converter starts (nohup, a background job) stays ignored, in the
// converter and in its reading child: the conversion goes to its end.
TEST(entrees_invalides, un_signal_ignore_au_depart_le_reste) {
    std::string dossier = dossier_neuf("ignore");
    ecrire_nuage(dossier + "/scan.ply", sphere_fibonacci(3000000, 1), format_nuage::ply_binaire);
    for (int signal : {SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        std::filesystem::remove(dossier + "/voiture1.txt");
        programme_lance p = demarrer(OUTIL_CONVERTIR, {"scan.ply", "voiture1.txt"}, dossier,
                                     {{"OBJET3D_FILS", "1"}}, {signal});
        pid_t lecture = attendre_un_enfant(p.pid, 20);
        EXPECT_GT(lecture, 0) << "no reading child";
        if (lecture > 0)
            kill(lecture, signal);
        kill(p.pid, signal);
        fin_programme fin = attendre(p, 60);
        EXPECT_EQ(fin.statut, 0) << fin.signal << " " << fin.erreur;
        EXPECT_EQ(fin.erreur, "");
        EXPECT_EQ(lire_voiture(dossier + "/voiture1.txt").size(), 1065u);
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
    // A refused input makes no folder, whether it is refused at once or by its reading.
    ecrire_texte(dossier + "/vide.xyz", "");
    ecrire_texte(dossier + "/peu.xyz", sphere_texte(15));
    const std::pair<const char *, const char *> refus[] = {
        {"absent.xyz", "fichier introuvable"},
        {"vide.xyz", "fichier vide : aucun point"},
        {"peu.xyz", "15 points seulement, il en faut 1065 (aucun point n'est répété)"}};
    for (const auto &[entree, raison] : refus) {
        SCOPED_TRACE(entree);
        fin_programme fin =
            lancer(OUTIL_CONVERTIR, {entree}, dossier, 60, {{"XDG_DATA_HOME", dossier + "/neuf"}});
        EXPECT_EQ(fin.statut, 1);
        EXPECT_EQ(fin.erreur, std::string(entree) + " : " + raison + "\n");
        EXPECT_FALSE(fs::exists(dossier + "/neuf"));
    }
}

} // namespace
