#include "ecran_test.h"
#include "processus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

namespace {

std::string triples(int n) {
    std::ostringstream s;
    for (int i = 0; i < n; i++)
        s << i << ' ' << -i << ' ' << 2 * i << '\n';
    return s.str();
}

// The built viewer in a folder of its own: how it fails, byte for byte, and with what status.
struct cas_echec {
    const char *nom;
    const char *pilote;   // SDL_VIDEODRIVER
    const char *voiture1; // content, or nullptr for no file
    const char *voiture2;
    const char *message;          // the whole of standard error
    bool texte_de_sdl = false;    // the message goes on with SDL's own text and a line break
    bool sans_mode_video = false; // SDL_SetVideoMode made to fail
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const cas_echec &c, std::ostream *os) {
    *os << c.nom;
}

// Preloads a stand-in into the viewer and asks it to announce itself in the run's folder.
void precharger(lancement &l, const std::string &bibliotheque) {
    l.env.push_back({"LD_PRELOAD", bibliotheque});
    l.env.push_back({"ASAN_OPTIONS", "verify_asan_link_order=0"}); // the preload comes first
    l.annonce = l.dossier + "/.annonce";
    l.env.push_back({"OBJET3D_ANNONCE", l.annonce});
}

const std::string valide1 = triples(1065), valide2 = triples(883);
// As the content of a car file: a folder of that name instead, not a regular file.
const char *const DOSSIER = "(a folder)";
const std::string court = triples(10);
const std::string mot = triples(4) + "1 2 trois\n" + triples(1070);
const std::string nan_ = "nan 0 0\n" + triples(1070);
const std::string inf_ = triples(6) + "0 inf 0\n" + triples(1070);
const std::string trop_grand = triples(99) + "0 0 1e39\n" + triples(1070);

const cas_echec echecs[] = {
    {"unknown_video_driver", "pas_de_tel_pilote", valide1.c_str(), valide2.c_str(),
     "Erreur d'initialisation de la SDL : ", true},
    // The message keeps its Latin-1 e acute and the q after its line break.
    {"no_video_mode", "dummy", valide1.c_str(), valide2.c_str(),
     "Impossible de charger le mode vid\xe9o : aucun mode\nq", false, true},
    {"no_car_file_names_the_first", "dummy", nullptr, nullptr,
     "Impossible d'ouvrir le fichier voiture1.txt\n"},
    {"no_second_car_file", "dummy", valide1.c_str(), nullptr,
     "Impossible d'ouvrir le fichier voiture2.txt\n"},
    {"short_file", "dummy", court.c_str(), valide2.c_str(),
     "Point 11 illisible dans le fichier voiture1.txt\n"},
    {"short_second_file", "dummy", valide1.c_str(), court.c_str(),
     "Point 11 illisible dans le fichier voiture2.txt\n"},
    {"word_in_the_file", "dummy", mot.c_str(), valide2.c_str(),
     "Point 5 illisible dans le fichier voiture1.txt\n"},
    {"nan_in_the_file", "dummy", nan_.c_str(), valide2.c_str(),
     "Point 1 illisible dans le fichier voiture1.txt\n"},
    {"inf_in_the_file", "dummy", inf_.c_str(), valide2.c_str(),
     "Point 7 illisible dans le fichier voiture1.txt\n"},
    {"number_beyond_a_float", "dummy", trop_grand.c_str(), valide2.c_str(),
     "Point 100 illisible dans le fichier voiture1.txt\n"},
    {"car_file_is_a_folder", "dummy", DOSSIER, valide2.c_str(),
     "Impossible d'ouvrir le fichier voiture1.txt\n"},
};

class Echec : public ::testing::TestWithParam<cas_echec> {};

TEST_P(Echec, ReportsOneLineAndEndsWithStatusOne) {
    const cas_echec &c = GetParam();
    std::string dossier = dossier_temporaire();
    for (auto f : {std::make_pair("/voiture1.txt", c.voiture1), {"/voiture2.txt", c.voiture2}}) {
        if (f.second == DOSSIER)
            std::filesystem::create_directory(dossier + f.first);
        else if (f.second != nullptr)
            ecrire_fichier(dossier + f.first, f.second);
    }
    lancement l{dossier, {{"SDL_VIDEODRIVER", c.pilote}}, ""};
    if (c.sans_mode_video)
        precharger(l, chemin_prechargeable(OBJET3D_SANS_MODE_VIDEO));
    issue_processus r = lancer_visionneuse(l);
    ASSERT_EQ(r.incident, "") << r.erreur;
    EXPECT_EQ(r.statut, 1);
    if (c.texte_de_sdl) {
        std::string debut = c.message;
        EXPECT_EQ(r.erreur.substr(0, debut.size()), debut);
        EXPECT_GT(r.erreur.size(), debut.size() + 1) << "SDL's reason is missing";
        EXPECT_EQ(std::count(r.erreur.begin(), r.erreur.end(), '\n'), 1) << r.erreur;
        EXPECT_EQ(r.erreur.back(), '\n');
    } else {
        EXPECT_EQ(r.erreur, c.message);
    }
}

INSTANTIATE_TEST_SUITE_P(Processus, Echec, ::testing::ValuesIn(echecs),
                         [](const ::testing::TestParamInfo<cas_echec> &i) { return i.param.nom; });

// The loader splits LD_PRELOAD at spaces: a stand-in kept in a folder such as a user's
// "Mes projets/été" must still be loaded, and one that the loader refuses must be
// reported at once rather than leave the viewer running as if nothing were preloaded.
class Prechargement : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!prechargement_ld_preload())
            GTEST_SKIP() << "the dynamic loader's LD_PRELOAD is what these cases are about";
        dossier = dossier_temporaire();
        copier_voitures(dossier);
        std::string loin = dossier + "/Mes projets/\xc3\xa9t\xc3\xa9";
        std::filesystem::create_directories(loin);
        bibliotheque = loin + "/libsans_mode_video.so";
        std::filesystem::copy_file(OBJET3D_SANS_MODE_VIDEO, bibliotheque);
    }
    std::string dossier, bibliotheque;
};

TEST_F(Prechargement, AStandInInAFolderWithSpacesAndAccentsIsLoaded) {
    lancement l{dossier, {{"SDL_VIDEODRIVER", "dummy"}}, ""};
    precharger(l, chemin_prechargeable(bibliotheque));
    issue_processus r = lancer_visionneuse(l);
    ASSERT_EQ(r.incident, "") << r.erreur;
    EXPECT_EQ(r.statut, 1);
    EXPECT_EQ(r.erreur, "Impossible de charger le mode vid\xe9o : aucun mode\nq");
}

TEST_F(Prechargement, AStandInTheLoaderRefusesIsReportedAtOnce) {
    lancement l{dossier, {{"SDL_VIDEODRIVER", "dummy"}}, ""};
    precharger(l, bibliotheque); // as it stands: the loader takes "…/Mes" and the rest apart
    issue_processus r = lancer_visionneuse(l);
    EXPECT_NE(r.incident.find("did not announce itself"), std::string::npos) << r.incident;
    EXPECT_NE(r.erreur.find("cannot be preloaded"), std::string::npos) << r.erreur;
}

} // namespace
