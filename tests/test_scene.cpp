#include "ecran_test.h"
#include "etat_scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

std::vector<Uint32> pauses;
void noter_pause(Uint32 ms) {
    pauses.push_back(ms);
}

matrice tourne_x(float a) {
    float c = float(std::cos(double(a))), s = float(std::sin(double(a)));
    matrice m;
    m.set(1, 0, 0, 0, c, -s, 0, s, c);
    return m;
}
matrice tourne_y(float a) {
    float c = float(std::cos(double(a))), s = float(std::sin(double(a)));
    matrice m;
    m.set(c, 0, -s, 0, 1, 0, s, 0, c);
    return m;
}
matrice tourne_z(float a) {
    float c = float(std::cos(double(a))), s = float(std::sin(double(a)));
    matrice m;
    m.set(c, -s, 0, s, c, 0, 0, 0, 1);
    return m;
}

class Scene : public ::testing::Test {
  protected:
    void SetUp() override {
        boucle &b = ecran_ouvert();
        s.reset(new scene(b.blanc));
        s->pause = noter_pause;
        pauses.clear();
        effacer = 1;
    }

    void touche(SDLKey k) { s->touche(k, effacer); }

    // No rotation and no effect on, every step and its matrix as at the start.
    void au_repos() const {
        for (int r : {s->rot_x, s->rot_y, s->rot_z, s->explosion, s->morphing})
            EXPECT_EQ(r, -1);
        for (float a : {s->angle_x, s->angle_y, s->angle_z})
            EXPECT_EQ(a, ANGLE_DEPART);
        EXPECT_TRUE(s->mat_x == tourne_x(ANGLE_DEPART));
        EXPECT_TRUE(s->mat_y == tourne_y(ANGLE_DEPART));
        EXPECT_TRUE(s->mat_z == tourne_z(ANGLE_DEPART));
    }
    etat_scene etat() const { return etat_scene(*s, effacer); }

    std::unique_ptr<scene> s;
    int effacer;
};

TEST_F(Scene, StartsStillWithTheCubeSelectedAndTheSphereAsTarget) {
    EXPECT_EQ(ANGLE_DEPART, float(M_PI / 72));
    EXPECT_EQ(PAS_ANGLE, M_PI / 360);
    EXPECT_EQ(s->selection, &s->cube1);
    EXPECT_EQ(s->cible, &s->sphere2);
    EXPECT_EQ(s->num_selection, 1);
    EXPECT_EQ(s->num_cible, 1);
    au_repos();
    EXPECT_EQ(s->mat_agrandir.get(1, 1), 2);
    EXPECT_EQ(s->mat_reduire.get(2, 2), 0.5f);
    EXPECT_EQ(s->mat_reduire.get(0, 1), 0);
}

TEST_F(Scene, StartUpPlacesTheCubeUpAndThePyramidRightAndDown) {
    cube c;
    pyramide p;
    vecteur haut(0, -4, 0, 0), droite(4, 0, 0, 0), bas(0, 4, 0, 0);
    for (int i = 0; i < 30; i++) { // thirty single steps, each rounded
        p.translation(&droite);
        p.translation(&bas);
        c.translation(&haut);
    }
    EXPECT_TRUE(memes_nuages(s->cube1, c));
    EXPECT_TRUE(memes_nuages(s->pyramide1, p));
    EXPECT_EQ(s->cube1.points[0].get_y(), -170);
    EXPECT_EQ(s->pyramide1.points[0].get_x(), 45);
    EXPECT_EQ(s->pyramide1.points[0].get_y(), 195);
    EXPECT_TRUE(memes_nuages(s->cube2, cube()));
    EXPECT_TRUE(memes_nuages(s->pyramide2, pyramide()));
    EXPECT_TRUE(memes_nuages(s->sphere1, sphere()));
    EXPECT_TRUE(memes_nuages(s->voiture1, voiture(1)));
}

// The key table: what one key-down changes from the start, and that nothing else changes.
struct cas_touche {
    const char *nom;
    SDLKey code;
    bool avec_pause;
    void (*attendu)(etat_scene &e);
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const cas_touche &c, std::ostream *os) {
    *os << c.nom;
}

void deplace(etat_scene &e, float x, float y, float z) {
    vecteur d(x, y, z, 0);
    e.objets[CUBE1].translation(&d);
}

void pas(float &angle, double delta, matrice &m, matrice (*tourne)(float)) {
    angle = float(double(angle) + delta);
    m = tourne(angle);
}

const cas_touche touches[] = {
    {"Return_explodes", SDLK_RETURN, true, [](etat_scene &e) { e.explosion = 1; }},
    {"Space_morphs", SDLK_SPACE, true, [](etat_scene &e) { e.morphing = 1; }},
    {"a_moves_away", SDLK_a, false, [](etat_scene &e) { deplace(e, 0, 0, 4); }},
    {"z_moves_nearer", SDLK_z, false, [](etat_scene &e) { deplace(e, 0, 0, -4); }},
    {"Up", SDLK_UP, false, [](etat_scene &e) { deplace(e, 0, -4, 0); }},
    {"Down", SDLK_DOWN, false, [](etat_scene &e) { deplace(e, 0, 4, 0); }},
    {"Right", SDLK_RIGHT, false, [](etat_scene &e) { deplace(e, 4, 0, 0); }},
    {"Left", SDLK_LEFT, false, [](etat_scene &e) { deplace(e, -4, 0, 0); }},
    {"c_selects_the_sphere", SDLK_c, true,
     [](etat_scene &e) {
         e.selection = SPHERE1;
         e.num_selection = 2;
     }},
    {"v_targets_the_cube", SDLK_v, true,
     [](etat_scene &e) {
         e.cible = CUBE2;
         e.num_cible = 2;
     }},
    {"h_doubles", SDLK_h, true, [](etat_scene &e) { e.objets[CUBE1].homothetie(&e.mat_agrandir); }},
    {"j_halves", SDLK_j, true, [](etat_scene &e) { e.objets[CUBE1].homothetie(&e.mat_reduire); }},
    {"keypad_0_resets_without_placing", SDLK_KP0, false,
     [](etat_scene &e) {
         e.objets[CUBE1] = cube();
         e.objets[SPHERE1] = sphere();
         e.objets[PYRAMIDE1] = pyramide();
         e.objets[VOITURE1] = voiture(1);
     }},
    {"keypad_1_raises_z", SDLK_KP1, false,
     [](etat_scene &e) { pas(e.angle_z, M_PI / 360, e.mat_z, tourne_z); }},
    {"keypad_2_lowers_z", SDLK_KP2, false,
     [](etat_scene &e) { pas(e.angle_z, -M_PI / 360, e.mat_z, tourne_z); }},
    {"keypad_3_turns_z", SDLK_KP3, true, [](etat_scene &e) { e.rot_z = 1; }},
    {"keypad_4_raises_y", SDLK_KP4, false,
     [](etat_scene &e) { pas(e.angle_y, M_PI / 360, e.mat_y, tourne_y); }},
    {"keypad_5_lowers_y", SDLK_KP5, false,
     [](etat_scene &e) { pas(e.angle_y, -M_PI / 360, e.mat_y, tourne_y); }},
    {"keypad_6_turns_y", SDLK_KP6, true, [](etat_scene &e) { e.rot_y = 1; }},
    {"keypad_7_raises_x", SDLK_KP7, false,
     [](etat_scene &e) { pas(e.angle_x, M_PI / 360, e.mat_x, tourne_x); }},
    {"keypad_8_lowers_x", SDLK_KP8, false,
     [](etat_scene &e) { pas(e.angle_x, -M_PI / 360, e.mat_x, tourne_x); }},
    {"keypad_9_turns_x", SDLK_KP9, true, [](etat_scene &e) { e.rot_x = 1; }},
    {"keypad_period_leaves_trails", SDLK_KP_PERIOD, true, [](etat_scene &e) { e.effacer = -1; }},
    {"b_does_nothing", SDLK_b, false, [](etat_scene &) {}},
    {"x_does_nothing", SDLK_x, false, [](etat_scene &) {}},
    {"keypad_enter_does_nothing", SDLK_KP_ENTER, false, [](etat_scene &) {}},
    {"keypad_plus_does_nothing", SDLK_KP_PLUS, false, [](etat_scene &) {}},
    {"F1_does_nothing", SDLK_F1, false, [](etat_scene &) {}},
    {"Tab_does_nothing", SDLK_TAB, false, [](etat_scene &) {}},
    {"unused_code_does_nothing", SDLKey(400), false, [](etat_scene &) {}},
};

class Touche : public Scene, public ::testing::WithParamInterface<cas_touche> {};

TEST_P(Touche, ChangesWhatItShouldAndNothingElse) {
    const cas_touche &c = GetParam();
    etat_scene attendu = etat();
    c.attendu(attendu);
    touche(c.code);
    EXPECT_EQ(difference(etat(), attendu), "");
    EXPECT_EQ(pauses, c.avec_pause ? std::vector<Uint32>{100} : std::vector<Uint32>{});
}

INSTANTIATE_TEST_SUITE_P(Scene, Touche, ::testing::ValuesIn(touches),
                         [](const ::testing::TestParamInfo<cas_touche> &i) { return i.param.nom; });

// Explosion and morphing form one switch of three states.
struct cas_effets {
    const char *nom;
    std::vector<SDLKey> touches;
    int explosion, morphing;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const cas_effets &c, std::ostream *os) {
    *os << c.nom;
}

class Effets : public Scene, public ::testing::WithParamInterface<cas_effets> {};

TEST_P(Effets, NeverBothOn) {
    for (SDLKey k : GetParam().touches) {
        touche(k);
        ASSERT_FALSE(s->explosion > 0 && s->morphing > 0);
    }
    EXPECT_EQ(s->explosion, GetParam().explosion);
    EXPECT_EQ(s->morphing, GetParam().morphing);
}

INSTANTIATE_TEST_SUITE_P(
    Scene, Effets,
    ::testing::Values(cas_effets{"Return_twice_stops", {SDLK_RETURN, SDLK_RETURN}, -1, -1},
                      cas_effets{"Space_twice_stops", {SDLK_SPACE, SDLK_SPACE}, -1, -1},
                      cas_effets{"Return_while_morphing", {SDLK_SPACE, SDLK_RETURN}, 1, -1},
                      cas_effets{"Space_while_exploding", {SDLK_RETURN, SDLK_SPACE}, -1, 1},
                      cas_effets{"reset_while_exploding", {SDLK_RETURN, SDLK_KP0}, -1, -1},
                      cas_effets{"reset_while_morphing", {SDLK_SPACE, SDLK_KP0}, -1, -1}),
    [](const ::testing::TestParamInfo<cas_effets> &i) { return i.param.nom; });

TEST_F(Scene, SelectionAndTargetCyclesDifferInTheirFirstPlaces) {
    const objet3d *selections[] = {&s->sphere1, &s->pyramide1, &s->voiture1, &s->cube1,
                                   &s->sphere1};
    const objet3d *cibles[] = {&s->cube2, &s->pyramide2, &s->voiture2, &s->sphere2, &s->cube2};
    for (int i = 0; i < 5; i++) {
        touche(SDLK_c);
        touche(SDLK_v);
        EXPECT_EQ(s->selection, selections[i]) << "press " << i + 1;
        EXPECT_EQ(s->cible, cibles[i]) << "press " << i + 1;
    }
}

TEST_F(Scene, ResetRestoresSwitchesStepsAndShapesButKeepsSelectionAndTarget) {
    etat_scene depart = etat();
    for (SDLKey k : {SDLK_c, SDLK_h, SDLK_v, SDLK_KP9, SDLK_KP6, SDLK_KP3, SDLK_KP7, SDLK_KP5,
                     SDLK_KP1, SDLK_KP_PERIOD, SDLK_SPACE, SDLK_RIGHT})
        touche(k);
    for (int i = 0; i < 5; i++)
        s->mise_a_jour();
    touche(SDLK_KP0);

    EXPECT_EQ(s->selection, &s->sphere1);
    EXPECT_EQ(s->cible, &s->cube2);
    EXPECT_EQ(effacer, 1);
    au_repos();
    // Back where the shapes build them, not where the start-up placed them.
    EXPECT_TRUE(memes_nuages(s->cube1, cube()));
    EXPECT_TRUE(memes_nuages(s->pyramide1, pyramide()));
    EXPECT_TRUE(memes_nuages(s->sphere1, sphere()));
    voiture neuve(1);
    for (int i = 0; i < s->voiture1.nb_points; i++)
        ASSERT_EQ(s->voiture1.points[i].get_x(), neuve.points[i].get_x()) << "point " << i;
    for (int i : {CUBE2, SPHERE2, PYRAMIDE2, VOITURE2})
        EXPECT_TRUE(memes_nuages(etat().objets[i], depart.objets[i])) << "hidden cloud " << i;
}

TEST_F(Scene, FivePressesOfKeypad2LeaveATinyNegativeStep) {
    for (int i = 0; i < 5; i++)
        touche(SDLK_KP2);
    EXPECT_LT(s->angle_z, 0);
    EXPECT_NEAR(s->angle_z, -2e-9, 1e-9);
    EXPECT_TRUE(s->mat_z == tourne_z(s->angle_z));
}

TEST_F(Scene, AStepKeyWorksWhileItsAxisIsOff) {
    touche(SDLK_KP7);
    const matrice attendue = tourne_x(float(double(ANGLE_DEPART) + PAS_ANGLE));
    objet3d cube_avant = s->cube1;
    s->mise_a_jour();
    EXPECT_TRUE(memes_nuages(s->cube1, cube_avant)); // off: nothing turns
    touche(SDLK_KP9);
    s->mise_a_jour();
    matrice m = attendue;
    cube_avant.rotation(&m);
    EXPECT_TRUE(memes_nuages(s->cube1, cube_avant));
}

TEST_F(Scene, UpdateTurnsTheShownCloudsAboutXThenYThenZ) {
    for (SDLKey k : {SDLK_KP9, SDLK_KP6, SDLK_KP3})
        touche(k);
    etat_scene attendu = etat();
    for (int i : {CUBE1, SPHERE1, PYRAMIDE1, VOITURE1})
        for (matrice *m : {&attendu.mat_x, &attendu.mat_y, &attendu.mat_z})
            attendu.objets[i].rotation(m);
    s->mise_a_jour();
    EXPECT_EQ(difference(etat(), attendu), "");
}

TEST_F(Scene, ScalingUpThenDownComesBackAndScalesAboutTheOrigin) {
    objet3d avant = s->cube1;
    touche(SDLK_h);
    touche(SDLK_j);
    for (int i = 0; i < NB_POINTS; i++)
        ASSERT_FLOAT_EQ(s->cube1.points[i].get_y(), avant.points[i].get_y());

    touche(SDLK_c);
    touche(SDLK_c); // the pyramid, placed away from the origin at start-up
    float x = s->pyramide1.centre.get_x(), y = s->pyramide1.centre.get_y();
    touche(SDLK_h);
    EXPECT_FLOAT_EQ(s->pyramide1.centre.get_x(), 2 * x);
    EXPECT_FLOAT_EQ(s->pyramide1.centre.get_y(), 2 * y);
}

TEST_F(Scene, AnEffectFollowsTheSelectionAndLeavesTheOldObject) {
    touche(SDLK_RETURN);
    s->mise_a_jour();
    touche(SDLK_c);
    objet3d cube_laisse = s->cube1;
    objet3d sphere_avant = s->sphere1;
    s->mise_a_jour();
    EXPECT_TRUE(memes_nuages(s->cube1, cube_laisse));
    EXPECT_FALSE(memes_nuages(s->sphere1, sphere_avant));
}

TEST_F(Scene, MorphingAimsAtTheHiddenShapeOnTheSelectionsCentre) {
    touche(SDLK_RIGHT);
    touche(SDLK_SPACE);
    for (int i = 0; i < 200; i++)
        s->mise_a_jour();
    // After enough steps every point trembles within a unit of the sphere placed on the
    // cube's centre.
    const objet3d &c = s->cube1;
    const objet3d &t = s->sphere2;
    for (int i = 0; i < NB_POINTS; i++) {
        ASSERT_NEAR(c.points[i].get_x(), t.points[i].get_x() + c.centre.get_x() - t.centre.get_x(),
                    1.001)
            << "point " << i;
        ASSERT_NEAR(c.points[i].get_y(), t.points[i].get_y() + c.centre.get_y() - t.centre.get_y(),
                    1.001)
            << "point " << i;
    }
    EXPECT_TRUE(memes_nuages(s->sphere2, sphere()));
}

TEST_F(Scene, ResetReadsTheCarFileAgainAndEndsTheProgramWhenItIsGone) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string dossier = dossier_temporaire();
    copier_voitures(dossier);
    dans_dossier ici(dossier);
    boucle &b = ecran_ouvert();
    scene dans_le_dossier(b.blanc);
    dans_le_dossier.pause = noter_pause;
    std::remove((dossier + "/voiture1.txt").c_str());
    EXPECT_EXIT(dans_le_dossier.touche(SDLK_KP0, effacer), ::testing::ExitedWithCode(1),
                "^Impossible d'ouvrir le fichier voiture1.txt\n$");
}

} // namespace
