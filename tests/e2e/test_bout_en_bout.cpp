// The built viewer as a user meets it: a real X server, real key presses through XTest, the
// real screen read back with xwd and checked against a model of what it should show.

#include "scenario.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <thread>

namespace {

const char *TITRE = "Kelvarne - Objet 3D";

struct pixel {
    int x, y;
};

std::vector<pixel> de_couleur(const image &im, uint32_t couleur) {
    std::vector<pixel> r;
    for (int y = 0; y < im.hauteur; y++)
        for (int x = 0; x < im.largeur; x++)
            if (im.at(x, y) == couleur)
                r.push_back({x, y});
    return r;
}

int colonne_la_plus_a_gauche(const image &im, uint32_t couleur) {
    int g = im.largeur;
    for (const pixel &p : de_couleur(im, couleur))
        g = std::min(g, p.x);
    return g;
}

// Where the viewer would draw every point of a cloud, as a mask grown by `marge` pixels.
std::vector<bool> empreinte(const nuage &o, int marge) {
    std::vector<bool> m(size_t(LARGEUR) * HAUTEUR, false);
    for (const point_modele &q : o.p) {
        int sx, sy;
        if (!projeter(q, sx, sy))
            continue;
        for (int y = std::max(0, sy - marge); y <= std::min(HAUTEUR - 1, sy + marge); y++)
            for (int x = std::max(0, sx - marge); x <= std::min(LARGEUR - 1, sx + marge); x++)
                m[size_t(y) * LARGEUR + size_t(x)] = true;
    }
    return m;
}

// The screen rectangle that an axis-aligned box projects into: its extremes are at corners.
struct rectangle {
    int x0 = LARGEUR, y0 = HAUTEUR, x1 = -1, y1 = -1;
    bool contient(const pixel &p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
};

rectangle projection_de_boite(const float bas[3], const float haut[3]) {
    rectangle r;
    for (int c = 0; c < 8; c++) {
        point_modele q{c & 1 ? haut[0] : bas[0], c & 2 ? haut[1] : bas[1], c & 4 ? haut[2] : bas[2],
                       JAUNE};
        double p = double(q.z) + 500.0;
        int sx = int(std::floor(double(q.x) * 500.0 / p + 512.0));
        int sy = int(std::floor(double(q.y) * 500.0 / p + 384.0));
        r.x0 = std::min(r.x0, sx);
        r.x1 = std::max(r.x1, sx);
        r.y0 = std::min(r.y0, sy);
        r.y1 = std::max(r.y1, sy);
    }
    return r;
}

rectangle boite_du_nuage(const nuage &o, float marge) {
    float bas[3] = {1e9f, 1e9f, 1e9f}, haut[3] = {-1e9f, -1e9f, -1e9f};
    for (const point_modele &q : o.p) {
        const float v[3] = {q.x, q.y, q.z};
        for (int a = 0; a < 3; a++) {
            bas[a] = std::min(bas[a], v[a] - marge);
            haut[a] = std::max(haut[a], v[a] + marge);
        }
    }
    return projection_de_boite(bas, haut);
}

// Steps a model until it shows the screen, at most `max` steps. The number of steps taken, or -1
// when none matched; then the closest picture is kept for the failure report.
struct recherche {
    int etapes = -1;
    int proche = 0;
    long ecart = -1;
    image meilleure;
};

recherche chercher(const image &ecran, int max, const std::function<void()> &pas,
                   const std::function<image()> &rendu) {
    recherche r;
    for (int k = 0; k <= max; k++) {
        if (k > 0)
            pas();
        image im = rendu();
        if (im == ecran) {
            r.etapes = k;
            return r;
        }
        long e = comparer(im, ecran).nombre;
        if (r.ecart < 0 || e < r.ecart) {
            r.ecart = e;
            r.proche = k;
            r.meilleure = std::move(im);
        }
    }
    return r;
}

} // namespace

using Visionneuse = scenario;

TEST_F(Visionneuse, StartUpFrameIsTheModelPixelForPixel) {
    lancer();
    premiere_image();
    EXPECT_TRUE(montre(depart().rendu(), "depart"));
    std::vector<std::string> titres = x->titres();
    EXPECT_NE(std::find(titres.begin(), titres.end(), TITRE), titres.end())
        << "no window is captioned \"" << TITRE << "\"";
    EXPECT_EQ(erreur(), "");
}

TEST_F(Visionneuse, EachMoveKeyTapMovesTheCubeFourUnitsOnce) {
    // No key follows itself: SDL takes a release and a press of one key at the same instant
    // for an auto-repeat.
    struct cas {
        const char *touche;
        float dx, dy, dz;
    } table[] = {{"Right", 4, 0, 0}, {"Up", 0, -4, 0}, {"a", 0, 0, 4},    {"Left", -4, 0, 0},
                 {"Down", 0, 4, 0},  {"z", 0, 0, -4},  {"Right", 4, 0, 0}};
    lancer();
    premiere_image();
    scene_modele s = depart();
    ASSERT_TRUE(montre(s.rendu(), "depart"));
    for (const cas &c : table) {
        taper(c.touche);
        deplacer(s.cube, c.dx, c.dy, c.dz);
        ASSERT_TRUE(montre(s.rendu(), c.touche));
    }
}

struct souris {
    const char *nom;
    std::vector<std::string> actions; // for xdotool
};

void PrintTo(const souris &m, std::ostream *os) {
    *os << m.nom;
}

std::vector<std::string> mouvements_de_souris() {
    std::vector<std::string> r;
    for (int i = 0; i < 1000; i++)
        for (const char *mot : {"mousemove", i % 2 ? "350" : "300", "300"})
            r.push_back(mot);
    return r;
}

class VisionneuseEtSouris : public scenario, public ::testing::WithParamInterface<souris> {};

// The mouse has no action. Were its events queued, a moving mouse or a flick of the wheel
// would bring hundreds of them, which a frame takes one at a time: a key would wait seconds
// behind them, or be dropped with them where SDL's queue of 128 overflows.
TEST_P(VisionneuseEtSouris, AKeyTappedAfterTheMouseActsAtOnceAndOnce) {
    lancer();
    premiere_image();
    scene_modele s = depart();
    x->touches(GetParam().actions);
    taper("Right");
    deplacer(s.cube, 4, 0, 0);
    EXPECT_TRUE(montre(s.rendu(), "apres-la-souris", 3000ms));
}

INSTANTIATE_TEST_SUITE_P(
    Souris, VisionneuseEtSouris,
    ::testing::Values(souris{"Moves", mouvements_de_souris()},
                      // A notch of the wheel is a press and a release of button 4 or 5.
                      souris{"WheelFlick", {"click", "--repeat", "120", "--delay", "1", "5"}},
                      souris{"Clicks", {"click", "--repeat", "60", "--delay", "1", "1"}}),
    [](const ::testing::TestParamInfo<souris> &i) { return std::string(i.param.nom); });

// Taps of Right and Up in turn, as one xdotool command. SDL2's X11 driver takes a key's release
// followed within 2 ms by a press of the same key for an auto-repeat, and drops the release:
// with taps at least 2 ms apart no key comes back within 4 ms.
std::vector<std::string> rafale(int frappes, int delai_ms) {
    std::vector<std::string> r = {"key", "--delay", std::to_string(delai_ms)};
    for (int i = 0; i < frappes; i++)
        r.push_back(i % 2 ? "Up" : "Right");
    return r;
}

struct tempete {
    const char *nom;
    int frappes;
    int delai_ms;         // between two taps
    bool arretee = false; // sent while the viewer is stopped, so that one frame gathers them all
};

void PrintTo(const tempete &t, std::ostream *os) {
    *os << t.nom;
}

class VisionneuseSousLesTouches : public scenario, public ::testing::WithParamInterface<tempete> {};

// Far more key events than SDL holds, then hands off: the frames take them one a frame, each
// tap moves the cube once, and once the last key-up is taken the cube rests where the taps
// took it. A key-up lost in between would leave its key-down acting at every frame. Sent while
// the viewer is stopped, they all come in at its next frame: more at once than SDL's 128.
TEST_P(VisionneuseSousLesTouches, EachTapActsOnceThenTheCubeRests) {
    const tempete &t = GetParam();
    lancer();
    premiere_image();
    scene_modele s = depart();
    if (t.arretee)
        vue->signaler(SIGSTOP);
    x->touches(rafale(t.frappes, t.delai_ms));
    if (t.arretee)
        vue->signaler(SIGCONT);
    for (int i = 0; i < t.frappes; i++)
        deplacer(s.cube, i % 2 ? 0 : 4, i % 2 ? -4 : 0, 0);
    // The frames take the events at some 25 a second: a generous bound on a loaded machine.
    ASSERT_TRUE(montre(s.rendu(), "fin-de-rafale", millisecondes(40 * 2 * t.frappes * 3 + 5000)));
    // Still at rest when the next event comes: a key acting on would have moved the cube on.
    taper("Left");
    deplacer(s.cube, -4, 0, 0);
    EXPECT_TRUE(montre(s.rendu(), "apres-la-rafale"));
}

INSTANTIATE_TEST_SUITE_P(Rafales, VisionneuseSousLesTouches,
                         ::testing::Values(tempete{"TwoMillisecondsApart", 90, 2},
                                           tempete{"FiftyASecond", 150, 20},
                                           tempete{"AllInOneFrame", 90, 2, true}),
                         [](const ::testing::TestParamInfo<tempete> &i) {
                             return std::string(i.param.nom);
                         });

TEST_F(Visionneuse, AHeldArrowMovesTheCubeEveryFrameUntilItsKeyUp) {
    lancer();
    image depart_ecran = premiere_image();
    int gauche = colonne_la_plus_a_gauche(depart_ecran, JAUNE);
    x->touches({"keydown", "Right"});
    image ecran;
    bool parti = attendre(
        [&](const image &im) { return colonne_la_plus_a_gauche(im, JAUNE) >= gauche + 24; }, 5000ms,
        ecran, "cube moving right");
    x->touches({"keyup", "Right"});
    ASSERT_TRUE(parti);
    ecran = stable();

    // Every frame of the hold moved it 4 units: the resting picture is the cube 4n units right.
    scene_modele s = depart();
    recherche r = chercher(
        ecran, 400, [&] { deplacer(s.cube, 4, 0, 0); }, [&] { return s.rendu(); });
    ASSERT_GE(r.etapes, 0) << "the cube is not 4n units right of its place; closest n = "
                           << r.proche << ", " << r.ecart << " pixels off; pictures in "
                           << sauver("tenue", ecran, &r.meilleure);
    EXPECT_GE(r.etapes, 5);
    EXPECT_TRUE(montre(s.rendu(), "relache"));
}

TEST_F(Visionneuse, CThenHSelectsTheSphereAndScalesItAboutTheOrigin) {
    lancer();
    premiere_image();
    scene_modele s = depart();
    taper("c");
    taper("h");
    transformer(s.sphere, diagonale(2));
    ASSERT_TRUE(montre(s.rendu(), "sphere-x2"));
    taper("j");
    transformer(s.sphere, diagonale(0.5f));
    ASSERT_TRUE(montre(s.rendu(), "sphere-x0.5"));
    // The arrows now move the sphere, not the cube.
    taper("Left");
    deplacer(s.sphere, -4, 0, 0);
    ASSERT_TRUE(montre(s.rendu(), "sphere-gauche"));
    // The sphere sits on the origin; the pyramid, next in the cycle, does not, and doubling it
    // about the origin doubles its distance from it too.
    taper("c");
    taper("h");
    transformer(s.pyramide, diagonale(2));
    ASSERT_TRUE(montre(s.rendu(), "pyramide-x2"));
    taper("j");
    transformer(s.pyramide, diagonale(0.5f));
    EXPECT_TRUE(montre(s.rendu(), "pyramide-x0.5"));
}

TEST_F(Visionneuse, TrailsKeepOldPositionsLitUntilResetRebuildsEveryShape) {
    lancer();
    premiere_image();
    scene_modele s = depart();
    image traces = s.rendu();
    // Without clearing, every frame draws the scene over what the frames before left.
    auto par_dessus = [&] {
        dessiner(traces, s.cube);
        dessiner(traces, s.sphere);
        dessiner(traces, s.pyramide);
        dessiner(traces, s.voiture);
    };
    taper("KP_Decimal");
    taper("Right");
    deplacer(s.cube, 4, 0, 0);
    par_dessus();
    ASSERT_TRUE(montre(traces, "cube-et-sa-trace"));
    taper("c");
    taper("h");
    transformer(s.sphere, diagonale(2));
    par_dessus();
    ASSERT_TRUE(montre(traces, "sphere-et-sa-trace"));

    // Reset: every shown shape where its constructor builds it, the start-up placement not
    // repeated, and the screen cleared again.
    taper("KP_0");
    s.reinitialiser(OBJET3D_DONNEES);
    ASSERT_TRUE(montre(s.rendu(), "reset"));
    // The selection stays on the sphere; clearing is back on, so it leaves no trail.
    taper("Down");
    deplacer(s.sphere, 0, 4, 0);
    EXPECT_TRUE(montre(s.rendu(), "apres-reset"));
}

struct axe {
    const char *touche;
    matrice3 (*matrice)(float);
};

void PrintTo(const axe &a, std::ostream *os) {
    *os << a.touche;
}

class VisionneuseTourne : public scenario, public ::testing::WithParamInterface<axe> {};

// Switched on, the shown objects turn by pi/72 a frame, each about its own centre; switched off
// they stop where they are. The resting picture must be the model turned by some whole number
// of frames.
TEST_P(VisionneuseTourne, ObjectsTurnInPlaceWhileTheAxisIsOn) {
    lancer();
    image avant = premiere_image();
    taper(GetParam().touche);
    image ecran;
    int changements = 0;
    ASSERT_TRUE(attendre(
        [&](const image &im) {
            if (im != avant)
                changements++;
            avant = im;
            return changements >= 4;
        },
        5000ms, ecran, "turning"));
    taper(GetParam().touche);
    ecran = stable();

    scene_modele s = depart();
    matrice3 m = GetParam().matrice(ANGLE_DEPART);
    auto tour = [&] {
        for (nuage *o : {&s.cube, &s.sphere, &s.pyramide, &s.voiture})
            tourner(*o, m);
    };
    recherche r = chercher(ecran, 300, tour, [&] { return s.rendu(); });
    ASSERT_GE(r.etapes, 0) << "not the start-up scene turned by a whole number of steps; "
                           << "closest after " << r.proche << " steps, " << r.ecart
                           << " pixels off; pictures in " << sauver("arret", ecran, &r.meilleure);
    EXPECT_GE(r.etapes, 4);

    // A reset stops the turning and rebuilds the shapes, all but the car's spare points, which
    // stay where the turns took them: the reset picture depends on how many more frames turned
    // before it, though the spare points, near the car's centre, move slowly.
    taper(GetParam().touche);
    changements = 0;
    ASSERT_TRUE(attendre(
        [&](const image &im) {
            if (im != avant)
                changements++;
            avant = im;
            return changements >= 2;
        },
        5000ms, ecran, "turning again"));
    taper("KP_0");
    ecran = stable();
    auto remis = [&] {
        scene_modele apres = s;
        apres.reinitialiser(OBJET3D_DONNEES);
        return apres.rendu();
    };
    r = chercher(ecran, 300, tour, remis);
    ASSERT_GE(r.etapes, 0) << "not the reset scene; closest after " << r.proche << " more steps, "
                           << r.ecart << " pixels off; pictures in "
                           << sauver("reset", ecran, &r.meilleure);
    EXPECT_TRUE(montre(remis(), "reset"));
}

INSTANTIATE_TEST_SUITE_P(Axes, VisionneuseTourne,
                         ::testing::Values(axe{"KP_9", rotation_x}, axe{"KP_6", rotation_y},
                                           axe{"KP_3", rotation_z}),
                         [](const ::testing::TestParamInfo<axe> &i) {
                             return std::string(i.param.touche);
                         });

// The steps are random, so the picture cannot be predicted; what can: only the cube moved,
// every point by at most one unit per axis and frame, and many left the cube's outline.
TEST_F(Visionneuse, ReturnExplodesTheCubeOnly) {
    lancer();
    premiere_image();
    scene_modele s = depart();
    rectangle cube = boite_du_nuage(s.cube, 0);
    auto sortis = [&](const image &im) {
        long n = 0;
        for (const pixel &p : de_couleur(im, JAUNE))
            n += !cube.contient(p);
        return n;
    };
    auto debut = std::chrono::steady_clock::now();
    taper("Return");
    image ecran;
    bool eclate = attendre([&](const image &im) { return sortis(im) >= 300; }, 8000ms, ecran,
                           "cube points leaving the cube");
    taper("Return");
    ASSERT_TRUE(eclate);
    ecran = stable();
    auto duree =
        std::chrono::duration_cast<millisecondes>(std::chrono::steady_clock::now() - debut);
    EXPECT_GE(sortis(ecran), 300);

    // The other three are drawn after the cube: their pixels show whatever it did.
    image dessus(LARGEUR, HAUTEUR);
    dessiner(dessus, s.sphere);
    dessiner(dessus, s.pyramide);
    dessiner(dessus, s.voiture);
    // Frames last at least 40 ms; allow two more for the key frames.
    float pas = float(duree.count() / 40 + 2);
    rectangle limite = boite_du_nuage(s.cube, pas);
    long faux = 0, loin = 0;
    for (int y = 0; y < HAUTEUR; y++)
        for (int x0 = 0; x0 < LARGEUR; x0++) {
            uint32_t e = ecran.at(x0, y), d = dessus.at(x0, y);
            if (d != 0)
                faux += e != d;
            else if (e == JAUNE)
                loin += !limite.contient({x0, y});
            else
                faux += e != 0;
        }
    EXPECT_EQ(faux, 0) << "pixels other than the cube's changed; screen in "
                       << sauver("eclate", ecran, nullptr);
    EXPECT_EQ(loin, 0) << "cube points went further than one unit per axis and frame; screen in "
                       << sauver("eclate", ecran, nullptr);
}

// Morphing is deterministic: the resting picture is the model after some number of steps, and
// after enough of them nearly every cube point lies on the sphere's shape, set on the cube's
// centre.
TEST_F(Visionneuse, SpaceMorphsTheCubeIntoTheSphere) {
    lancer();
    premiere_image();
    scene_modele s = depart();
    nuage forme = s.sphere_cible;
    deplacer(forme, s.cube.cx - forme.cx, s.cube.cy - forme.cy, s.cube.cz - forme.cz);
    std::vector<bool> pres = empreinte(forme, 2);
    auto part = [&](const image &im) {
        std::vector<pixel> j = de_couleur(im, JAUNE);
        long dedans = 0;
        for (const pixel &p : j)
            dedans += pres[size_t(p.y) * LARGEUR + size_t(p.x)];
        return j.empty() ? 0.0 : double(dedans) / double(j.size());
    };
    taper("space");
    image ecran;
    bool arrive =
        attendre([&](const image &im) { return part(im) >= 0.9; }, 20000ms, ecran, "sphere");
    taper("space");
    ASSERT_TRUE(arrive);
    ecran = stable();
    EXPECT_GE(part(ecran), 0.9);

    recherche r = chercher(
        ecran, 1000, [&] { vers_la_forme(s.cube, s.sphere_cible); }, [&] { return s.rendu(); });
    EXPECT_GE(r.etapes, 1) << "not the cube after a whole number of morph steps; closest after "
                           << r.proche << ", " << r.ecart << " pixels off; pictures in "
                           << sauver("forme", ecran, &r.meilleure);
}

struct sortie {
    const char *nom;
    std::function<void(serveur_x &, processus &)> demander;
    int frappes_avant = 0; // taps sent 2 ms apart just before, not taken yet
};

void PrintTo(const sortie &s, std::ostream *os) {
    *os << s.nom;
}

class VisionneuseQuitte : public scenario, public ::testing::WithParamInterface<sortie> {};

TEST_P(VisionneuseQuitte, WithStatusZeroWithinASecond) {
    lancer();
    premiere_image();
    if (GetParam().frappes_avant > 0)
        x->touches(rafale(GetParam().frappes_avant, 2));
    GetParam().demander(*x, *vue);
    std::optional<int> statut = vue->attendre(1000ms);
    ASSERT_TRUE(statut) << "still running a second later";
    EXPECT_EQ(*statut, 0);
    EXPECT_EQ(erreur(), "");
}

// SDL turns SIGTERM and SIGINT into its quit event. Closing the window is what a window manager
// does on a click of its close button: a WM_DELETE_WINDOW message, sent here the same way.
INSTANTIATE_TEST_SUITE_P(
    Demandes, VisionneuseQuitte,
    ::testing::Values(
        sortie{"Echap",
               [](serveur_x &x, processus &) {
                   x.touches({"key", "Escape"});
               }},
        sortie{"Fermeture",
               [](serveur_x &x, processus &) { ASSERT_TRUE(x.demander_fermeture(TITRE)); }},
        sortie{"SIGTERM", [](serveur_x &, processus &p) { p.signaler(SIGTERM); }},
        sortie{"SIGINT", [](serveur_x &, processus &p) { p.signaler(SIGINT); }},
        // Escape and a quit request go before whatever the frames have not taken.
        sortie{"EchapApresUneRafale",
               [](serveur_x &x, processus &) {
                   x.touches({"key", "Escape"});
               },
               100},
        sortie{"FermetureApresUneRafale",
               [](serveur_x &x, processus &) { ASSERT_TRUE(x.demander_fermeture(TITRE)); }, 100}),
    [](const ::testing::TestParamInfo<sortie> &i) { return std::string(i.param.nom); });

// A car file taken away, or put back as a FIFO that nothing writes into: opening it would
// block as long as no writer comes, on a black screen that Escape cannot leave.
void retirer(const std::string &chemin, bool fifo) {
    std::filesystem::remove(chemin);
    if (fifo) {
        ASSERT_EQ(mkfifo(chemin.c_str(), 0600), 0) << chemin;
    }
}

struct fichiers_absents {
    const char *nom;
    std::vector<std::string> retires;
    std::string message;
    bool fifo = false; // each is a FIFO instead
};

void PrintTo(const fichiers_absents &f, std::ostream *os) {
    *os << f.nom;
}

class VisionneuseSansFichier : public scenario,
                               public ::testing::WithParamInterface<fichiers_absents> {};

TEST_P(VisionneuseSansFichier, NamesTheFirstMissingFileAndEndsWithStatusOne) {
    for (const std::string &f : GetParam().retires)
        retirer(travail + "/" + f, GetParam().fifo);
    lancer();
    std::optional<int> statut = vue->attendre(15000ms);
    ASSERT_TRUE(statut) << "still running";
    EXPECT_EQ(*statut, 1);
    EXPECT_EQ(erreur(), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    AuDepart, VisionneuseSansFichier,
    ::testing::Values(fichiers_absents{"Voiture2",
                                       {"voiture2.txt"},
                                       "Impossible d'ouvrir le fichier voiture2.txt\n"},
                      fichiers_absents{"LesDeux",
                                       {"voiture1.txt", "voiture2.txt"},
                                       "Impossible d'ouvrir le fichier voiture1.txt\n"},
                      fichiers_absents{"Voiture2EnFifo",
                                       {"voiture2.txt"},
                                       "Impossible d'ouvrir le fichier voiture2.txt\n",
                                       true}),
    [](const ::testing::TestParamInfo<fichiers_absents> &i) { return std::string(i.param.nom); });

class VisionneuseRemiseSansVoiture1 : public scenario,
                                      public ::testing::WithParamInterface<bool> {};

TEST_P(VisionneuseRemiseSansVoiture1, EndsWithStatusOne) {
    lancer();
    premiere_image();
    retirer(travail + "/voiture1.txt", GetParam());
    taper("KP_0");
    std::optional<int> statut = vue->attendre(5000ms);
    ASSERT_TRUE(statut) << "still running after the reset";
    EXPECT_EQ(*statut, 1);
    EXPECT_EQ(erreur(), "Impossible d'ouvrir le fichier voiture1.txt\n");
}

INSTANTIATE_TEST_SUITE_P(Remise, VisionneuseRemiseSansVoiture1, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &i) {
                             return std::string(i.param ? "Fifo" : "Removed");
                         });
