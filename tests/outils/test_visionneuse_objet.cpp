// The real viewer started on car files that the converter wrote: under Xvfb, driven by a real
// key press, and on SDL's dummy driver.
#include "formes.h"
#include "lancement.h"
#include "x_virtuel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

std::string premieres_lignes(const std::string &texte, int n) {
    std::size_t fin = 0;
    for (int i = 0; i < n; ++i)
        fin = texte.find('\n', fin) + 1;
    return texte.substr(0, fin);
}

class visionneuse_objet : public ::testing::Test {
  protected:
    void SetUp() override {
        dossier = dossier_neuf("visionneuse");
        ecrire_nuage(dossier + "/sphere.ply", sphere_fibonacci(20000, 5),
                     format_nuage::ply_binaire);
        ecrire_maillage(dossier + "/boite.obj", boite(2, 1, 1), format_maillage::obj);
        ASSERT_EQ(lancer(OUTIL_CONVERTIR, {"sphere.ply", "voiture1.txt"}, dossier).statut, 0);
        ASSERT_EQ(
            lancer(OUTIL_CONVERTIR, {"--modele", "2", "boite.obj", "voiture2.txt"}, dossier).statut,
            0);
    }
    std::string dossier;
};

using horloge = std::chrono::steady_clock;

// Polls the screen, at most `limite`, until `condition` holds for a capture.
bool attendre_ecran(serveur_x &x, processus &vue, millisecondes limite,
                    const std::function<bool(const image &)> &condition, image &ecran) {
    auto fin = horloge::now() + limite;
    for (;;) {
        ecran = x.capture();
        if (condition(ecran))
            return true;
        if (!vue.vivant() || horloge::now() >= fin)
            return false;
        std::this_thread::sleep_for(millisecondes(20));
    }
}

// Keypad 9 sets all four objects turning about X, the converted car among them: the screen,
// still until then, keeps changing after it.
TEST_F(visionneuse_objet, charge_les_deux_fichiers_convertis_et_tourne) {
    serveur_x x(dossier + "/xvfb.txt");
    std::string session = dossier + "/session";
    std::filesystem::create_directory(session);
    chmod(session.c_str(), 0700);
    variables env = x.env();
    env.push_back({"XDG_RUNTIME_DIR", session});
    std::string chemin_erreur = dossier + "/erreur.txt";
    int erreur = open(chemin_erreur.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(erreur, 0);
    processus vue({OBJET3D_BINAIRE}, env, dossier, -1, erreur);
    close(erreur);

    image ecran;
    ASSERT_TRUE(attendre_ecran(
        x, vue, millisecondes(15000),
        [](const image &im) {
            for (uint32_t p : im.pixels)
                if (p != 0)
                    return true;
            return false;
        },
        ecran))
        << "no first frame; viewer's stderr: " << lire_texte(chemin_erreur);
    // Three captures alike over a quarter of a second: nothing moves before the key.
    image repos = ecran;
    int pareilles = 0;
    auto fin = horloge::now() + millisecondes(8000);
    while (pareilles < 2 && horloge::now() < fin) {
        std::this_thread::sleep_for(millisecondes(120));
        image suivante = x.capture();
        pareilles = suivante == repos ? pareilles + 1 : 0;
        repos = std::move(suivante);
    }
    ASSERT_EQ(pareilles, 2) << "the screen did not come to rest";

    x.touches({"key", "--delay", "0", "KP_9"});
    image tourne;
    EXPECT_TRUE(attendre_ecran(
        x, vue, millisecondes(5000), [&](const image &im) { return im != repos; }, tourne))
        << "keypad 9 changed nothing";
    image plus_loin;
    EXPECT_TRUE(attendre_ecran(
        x, vue, millisecondes(5000), [&](const image &im) { return im != tourne && im != repos; },
        plus_loin))
        << "the objects turned once, then stopped";
    EXPECT_TRUE(vue.vivant());
    EXPECT_EQ(lire_texte(chemin_erreur), "");
}

// The same files cut short of the count: the viewer refuses them, so the run above shows that
// the converter's count is what the viewer reads.
TEST_F(visionneuse_objet, refuse_un_fichier_converti_tronque) {
    std::string complet = lire_texte(dossier + "/voiture1.txt");
    ecrire_texte(dossier + "/voiture1.txt", premieres_lignes(complet, 1064));
    fin_programme fin = lancer(OBJET3D_BINAIRE, {}, dossier, 10);
    EXPECT_FALSE(fin.encore_vivant);
    EXPECT_EQ(fin.statut, 1);
    EXPECT_EQ(fin.erreur, "Point 1065 illisible dans le fichier voiture1.txt\n");
}

} // namespace
