// The real viewer, on SDL's dummy driver, started on car files that the converter wrote.
#include "formes.h"
#include "lancement.h"

#include <gtest/gtest.h>

#include <fstream>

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

TEST_F(visionneuse_objet, charge_les_deux_fichiers_convertis_et_tourne) {
    fin_programme fin = lancer(OBJET3D_BINAIRE, {}, dossier, 1.5);
    EXPECT_TRUE(fin.encore_vivant) << "status " << fin.statut << ": " << fin.erreur;
    EXPECT_EQ(fin.erreur, "");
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
