// The Windows zip's program under Wine, as a Windows user meets it: its start-up code sends
// standard error into stderr.txt beside objet3d.exe (CRLF line ends, as Windows text files
// have), or under %LOCALAPPDATA%\objet3d when the folder is read-only, and removes the stdio
// files that stay empty, however the program ends; on a real display it shows the same frames
// as the Linux viewer.

#include "scenario.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <pwd.h>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::optional<std::string> contenu(const fs::path &chemin) {
    std::ifstream f(chemin, std::ios::binary);
    if (!f)
        return std::nullopt;
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

std::string triples(int n, const char *fin_de_ligne = "\n") {
    std::ostringstream s;
    for (int i = 0; i < n; i++)
        s << i << ' ' << -i << ' ' << 2 * i << fin_de_ligne;
    return s.str();
}

// The user's folder in the prefix, C:\users\USER: Wine gives its AppData\Local as LOCALAPPDATA
// and its Temp as TEMP.
fs::path profil() {
    const passwd *p = getpwuid(geteuid());
    return fs::path(OBJET3D_WINEPREFIX) / "drive_c/users" / (p != nullptr ? p->pw_name : "root");
}

fs::path donnees_locales() {
    return profil() / "AppData/Local";
}

// Where the program writes when its own folder is read-only: %LOCALAPPDATA%\objet3d, else
// %TEMP%\objet3d.
fs::path dossier_de_secours() {
    return donnees_locales() / "objet3d";
}

fs::path dossier_temporaire_de_secours() {
    return profil() / "Temp/objet3d";
}

// Where the message must be found.
enum class message_dans { programme, secours, temporaire, boite };

// What is at %LOCALAPPDATA%\objet3d before the run.
enum class avant { rien, dossier, fichier, parent_en_lecture_seule };

// How the program fails, in a folder of its own: headless on SDL's dummy driver, or on an Xvfb
// through SDL's own Windows driver, whose teardown under Wine outlasts the viewer's exit
// watchdog.
struct cas_echec {
    const char *nom;
    std::optional<std::string> voiture1, voiture2; // nothing: no such file
    std::string stderr_txt;                        // its bytes, exactly
    const char *pilote = "dummy";                  // nullptr: the real driver, on an Xvfb
    bool lecture_seule = false;                    // the folder read-only
    avant secours = avant::rien;
    bool temporaire_bouche = false; // a file where %TEMP%\objet3d would go
    message_dans ou = message_dans::programme;
};

void PrintTo(const cas_echec &c, std::ostream *os) {
    *os << c.nom;
}

const std::string valide1 = triples(1065), valide2 = triples(883);
const std::string absent1 = "Impossible d'ouvrir le fichier voiture1.txt\r\n";

const cas_echec echecs[] = {
    {"no_first_car_file", std::nullopt, valide2, absent1},
    {"no_second_car_file", valide1, std::nullopt,
     "Impossible d'ouvrir le fichier voiture2.txt\r\n"},
    {"word_in_the_first", triples(4) + "1 2 trois\n" + triples(1070), valide2,
     "Point 5 illisible dans le fichier voiture1.txt\r\n"},
    // A car file saved by a Windows editor: its CRLF line ends are white space like any other.
    {"short_second_with_crlf_lines", valide1, triples(10, "\r\n"),
     "Point 11 illisible dans le fichier voiture2.txt\r\n"},
    {"unknown_video_driver", valide1, valide2,
     "Erreur d'initialisation de la SDL : No available video device\r\n", "pas_de_tel_pilote"},
    {"no_first_car_file_on_a_real_display", std::nullopt, valide2, absent1, nullptr},
    {"no_first_car_file_in_a_read_only_folder", std::nullopt, valide2, absent1, "dummy", true,
     avant::rien, false, message_dans::secours},
    {"read_only_folder_on_a_real_display", std::nullopt, valide2, absent1, nullptr, true,
     avant::rien, false, message_dans::secours},
    // A second failing run: the folder that the first one left is taken as it is.
    {"read_only_folder_and_the_fallback_already_there", std::nullopt, valide2, absent1, "dummy",
     true, avant::dossier, false, message_dans::secours},
    {"read_only_folder_and_a_file_in_the_fallbacks_place", std::nullopt, valide2, absent1, "dummy",
     true, avant::fichier, false, message_dans::temporaire},
    {"read_only_folder_and_local_app_data", std::nullopt, valide2, absent1, "dummy", true,
     avant::parent_en_lecture_seule, false, message_dans::temporaire},
    {"no_file_to_be_had_anywhere", std::nullopt, valide2, absent1, nullptr, true, avant::fichier,
     true, message_dans::boite},
};

// The text of a message box's window: its title.
const char *TITRE_DE_LA_BOITE = "Objet 3D";

class Echec : public ::testing::TestWithParam<cas_echec> {
  protected:
    void SetUp() override {
        char modele[] = "/tmp/objet3d-wine-XXXXXX";
        ASSERT_NE(mkdtemp(modele), nullptr);
        dossier = modele;
        nettoyer();
        fs::create_directory(dossier / "programme");
    }
    void TearDown() override {
        if (HasFailure())
            std::cout << "Wine's messages: " << contenu(dossier / "wine.txt").value_or("") << "\n";
        std::error_code e;
        fs::permissions(dossier / "programme", fs::perms::owner_all, fs::perm_options::add, e);
        fs::remove_all(dossier, e);
        nettoyer();
    }
    // Whatever a case left in the prefix goes, the modes it changed come back.
    void nettoyer() {
        std::error_code e;
        fs::permissions(donnees_locales(), fs::perms::owner_all, fs::perm_options::add, e);
        fs::remove_all(dossier_de_secours(), e);
        fs::remove_all(dossier_temporaire_de_secours(), e);
    }
    fs::path dossier; // Wine's messages, and the program's folder
};

// Status 1 and the message in stderr.txt beside the program, or where a read-only folder sends
// it; no stdio file left empty, nor anything beside a read-only program.
TEST_P(Echec, EndsWithStatusOneAndTheMessageInStderrTxt) {
    const cas_echec &c = GetParam();
    const fs::path programme = dossier / "programme";
    if (c.voiture1)
        std::ofstream(programme / "voiture1.txt", std::ios::binary) << *c.voiture1;
    if (c.voiture2)
        std::ofstream(programme / "voiture2.txt", std::ios::binary) << *c.voiture2;
    fs::create_directories(profil() / "Temp");
    if (c.secours == avant::dossier)
        fs::create_directory(dossier_de_secours());
    else if (c.secours == avant::fichier)
        std::ofstream(dossier_de_secours()) << "a file of the user's\n";
    if (c.temporaire_bouche)
        std::ofstream(dossier_temporaire_de_secours()) << "a file of the user's\n";
    std::unique_ptr<serveur_x> x;
    variables env;
    if (c.pilote != nullptr)
        env = {{"SDL_VIDEODRIVER", c.pilote}};
    else {
        x = std::make_unique<serveur_x>((dossier / "xvfb.txt").string());
        env = x->env();
    }
    if (c.lecture_seule)
        env.push_back({"OBJET3D_LECTURE_SEULE", "1"});
    if (c.secours == avant::parent_en_lecture_seule)
        fs::permissions(donnees_locales(),
                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    int journal = open((dossier / "wine.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    processus vue({OBJET3D_BINAIRE}, env, programme.string(), -1, journal);
    close(journal);
    if (c.ou == message_dans::boite) {
        // The box waits for the user: it is closed as a window manager closes a window.
        bool montree = false;
        for (int i = 0; i < 600 && !montree && vue.vivant(); i++) {
            std::vector<std::string> titres = x->titres();
            montree = std::find(titres.begin(), titres.end(), TITRE_DE_LA_BOITE) != titres.end();
            if (!montree)
                std::this_thread::sleep_for(100ms);
        }
        EXPECT_TRUE(montree) << "no message box within 60 s";
        if (montree)
            x->demander_fermeture(TITRE_DE_LA_BOITE);
    }
    std::optional<int> statut = vue.attendre(60s);
    ASSERT_TRUE(statut) << "still running after 60 s";
    EXPECT_EQ(*statut, 1);
    if (c.secours == avant::fichier) {
        EXPECT_EQ(contenu(dossier_de_secours()), "a file of the user's\n");
    }
    if (c.ou == message_dans::boite) {
        for (const fs::path &d : {programme, dossier_de_secours(), dossier_temporaire_de_secours()})
            EXPECT_FALSE(fs::is_directory(d) && fs::exists(d / "stderr.txt")) << d;
        return;
    }
    const fs::path messages = c.ou == message_dans::programme ? programme
                              : c.ou == message_dans::secours ? dossier_de_secours()
                                                              : dossier_temporaire_de_secours();
    EXPECT_EQ(contenu(messages / "stderr.txt").value_or("(no stderr.txt)"), c.stderr_txt)
        << "in " << messages;
    EXPECT_FALSE(fs::exists(messages / "stdout.txt")) << "an empty stdout.txt was left behind";
    if (c.lecture_seule) {
        for (const char *nom : {"stdout.txt", "stderr.txt"})
            EXPECT_FALSE(fs::exists(programme / nom)) << nom << " written into a read-only folder";
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, Echec, ::testing::ValuesIn(echecs),
                         [](const ::testing::TestParamInfo<cas_echec> &i) { return i.param.nom; });

class SurXvfb : public scenario {
  protected:
    void SetUp() override {
        std::error_code e;
        fs::remove_all(dossier_de_secours(), e);
        scenario::SetUp();
    }
    void TearDown() override {
        std::error_code e;
        fs::permissions(travail, fs::perms::owner_all, fs::perm_options::add, e);
        scenario::TearDown();
        fs::remove_all(dossier_de_secours(), e);
    }

    // Escape: status 0, and no stdio file left, beside the program or elsewhere.
    void quitter() {
        taper("Escape");
        std::optional<int> statut = vue->attendre(30s);
        ASSERT_TRUE(statut) << "still running 30 s after Escape";
        EXPECT_EQ(*statut, 0) << erreur();
        for (const char *nom : {"stdout.txt", "stderr.txt"})
            EXPECT_FALSE(fs::exists(fs::path(travail) / nom))
                << nom << " left behind: \"" << contenu(fs::path(travail) / nom).value_or("")
                << "\"";
        EXPECT_FALSE(fs::exists(dossier_de_secours())) << dossier_de_secours() << " left behind";
    }
};

// The start-up frame to the pixel, keypad 9 turning the scene about X by whole steps of pi/72,
// then Escape: status 0, and no stdio file left beside the program.
TEST_F(SurXvfb, ShowsTheStartUpFrameTurnsAndQuitsCleanly) {
    lancer();
    ASSERT_TRUE(montre(depart().rendu(), "start-up", 30000ms));

    image avant = x->capture(), ecran;
    int changements = 0;
    taper("KP_9");
    ASSERT_TRUE(attendre(
        [&](const image &im) {
            changements += im != avant;
            avant = im;
            return changements >= 3;
        },
        10000ms, ecran, "turning"));
    taper("KP_9");
    ecran = stable();
    scene_modele s = depart();
    int etapes = -1;
    for (int k = 1; k <= 300 && etapes < 0; k++) {
        for (nuage *o : {&s.cube, &s.sphere, &s.pyramide, &s.voiture})
            tourner(*o, rotation_x(ANGLE_DEPART));
        if (s.rendu() == ecran)
            etapes = k;
    }
    EXPECT_GE(etapes, 3) << "not the start-up scene turned about X by whole steps; screen in "
                         << sauver("turned", ecran, nullptr);

    quitter();
}

// In a read-only folder the stdio files go under %LOCALAPPDATA%\objet3d; empty, they go
// again, and so does the folder made for them.
TEST_F(SurXvfb, QuitsCleanlyFromAReadOnlyFolder) {
    variables env = x->env();
    env.push_back({"OBJET3D_LECTURE_SEULE", "1"});
    lancer(env);
    ASSERT_TRUE(montre(depart().rendu(), "start-up", 30000ms));
    quitter();
}

} // namespace
