#include "ecran_test.h"
#include "etat_scene.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

std::vector<Uint32> pauses;
void noter_pause(Uint32 ms) {
    pauses.push_back(ms);
}

void pousser(Uint8 type, SDLKey k = SDLK_UNKNOWN) {
    SDL_Event e = SDL_Event();
    e.type = type;
    if (type == SDL_KEYDOWN || type == SDL_KEYUP) {
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = k;
    }
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = 10;
        e.motion.y = 20;
    }
    ASSERT_EQ(SDL_PushEvent(&e), 0) << SDL_GetError();
}

void appuyer(SDLKey k) {
    pousser(SDL_KEYDOWN, k);
}
void relacher(SDLKey k) {
    pousser(SDL_KEYUP, k);
}

// The frame loop driven one frame at a time on pushed events, without waiting.
class Boucle : public ::testing::Test {
  protected:
    void SetUp() override {
        b = boucle_neuve(noter_pause);
        s.reset(new scene(b.blanc));
        s->pause = noter_pause;
        pauses.clear();
    }

    void images(int n) {
        for (int i = 0; i < n; i++)
            image(b, *s);
    }

    float cube_x() const { return s->cube1.points[0].get_x(); }

    int pixels_allumes() const {
        int n = 0;
        for (int y = 0; y < ecran->h; y++) {
            const Uint32 *ligne = reinterpret_cast<const Uint32 *>(
                static_cast<Uint8 *>(ecran->pixels) + y * ecran->pitch);
            for (int x = 0; x < ecran->w; x++)
                n += ligne[x] != b.noir;
        }
        return n;
    }

    Uint32 pixel(int x, int y) const {
        Uint32 p;
        std::memcpy(&p, static_cast<Uint8 *>(ecran->pixels) + y * ecran->pitch + 4 * x, 4);
        return p;
    }

    boucle b;
    std::unique_ptr<scene> s;
};

TEST_F(Boucle, TheFirstFrameActsOnNoEvent) {
    etat_scene avant(*s, b.effacer);
    images(1);
    EXPECT_EQ(difference(etat_scene(*s, b.effacer), avant), "");
    EXPECT_EQ(b.continuer, 1);
    EXPECT_EQ(pauses, std::vector<Uint32>{40});
    EXPECT_GT(pixels_allumes(), 3000); // the four shown clouds are on the screen
}

TEST_F(Boucle, AHeldKeyActsInEveryFrameUntilItsKeyUp) {
    float x = cube_x();
    appuyer(SDLK_RIGHT);
    images(3);
    EXPECT_EQ(cube_x(), x + 12);
    relacher(SDLK_RIGHT);
    images(3);
    EXPECT_EQ(cube_x(), x + 12);
    EXPECT_EQ(pauses, std::vector<Uint32>(6, 40));
}

TEST_F(Boucle, AKeyDownAndUpWithinOneFrameActOnce) {
    float x = cube_x();
    appuyer(SDLK_RIGHT);
    relacher(SDLK_RIGHT);
    images(4);
    EXPECT_EQ(cube_x(), x + 4);
}

// An event that comes while a key is held, and whether it ends the key's repetition.
struct arrivee {
    const char *nom;
    Uint8 type;
    SDLKey code;
    bool met_fin;
};

void PrintTo(const arrivee &a, std::ostream *os) {
    *os << a.nom;
}

class Arrivee : public Boucle, public ::testing::WithParamInterface<arrivee> {};

// Any other event replaces the held key's down in the record, but the mouse has no action and
// is let go, so that a click or a turn of the wheel leaves the held key acting.
TEST_P(Arrivee, EndsTheRepetitionUnlessItIsTheMouse) {
    float x = cube_x();
    appuyer(SDLK_RIGHT);
    images(2);
    pousser(GetParam().type, GetParam().code);
    images(3);
    EXPECT_EQ(cube_x(), x + (GetParam().met_fin ? 8 : 20));
}

INSTANTIATE_TEST_SUITE_P(
    Boucle, Arrivee,
    ::testing::Values(arrivee{"another_key_down", SDL_KEYDOWN, SDLK_b, true},
                      arrivee{"another_key_up", SDL_KEYUP, SDLK_LEFT, true},
                      arrivee{"focus", SDL_ACTIVEEVENT, SDLK_UNKNOWN, true},
                      arrivee{"exposure", SDL_VIDEOEXPOSE, SDLK_UNKNOWN, true},
                      arrivee{"mouse_motion", SDL_MOUSEMOTION, SDLK_UNKNOWN, false},
                      arrivee{"mouse_button_down", SDL_MOUSEBUTTONDOWN, SDLK_UNKNOWN, false},
                      arrivee{"mouse_button_up", SDL_MOUSEBUTTONUP, SDLK_UNKNOWN, false}),
    [](const ::testing::TestParamInfo<arrivee> &i) { return i.param.nom; });

// SDL holds 128 pending events and drops what comes beyond: each frame takes all of them into
// the viewer's queue, and the frames take them from there one a frame, in their order.
TEST_F(Boucle, ABacklogLargerThanSdlCanHoldIsTakenOneAFrameInOrder) {
    const SDLKey touches[] = {SDLK_RIGHT, SDLK_UP, SDLK_a};
    std::vector<std::pair<Uint8, SDLKey>> attendus, pris;
    auto image_notee = [&] {
        images(1);
        pris.push_back({b.evenement.type, b.evenement.key.keysym.sym});
    };
    for (int vague = 0; vague < 3; vague++) {
        for (int i = 0; i < 50; i++) {
            SDLKey k = touches[(vague + i) % 3];
            appuyer(k);
            relacher(k);
            attendus.push_back({SDL_KEYDOWN, k});
            attendus.push_back({SDL_KEYUP, k});
        }
        image_notee();
        EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_ALLEVENTS), 0)
            << "events left in SDL's queue";
    }
    while (pris.size() < attendus.size())
        image_notee();
    EXPECT_EQ(pris, attendus);
    EXPECT_EQ(evenements_en_attente().taille(), 0u);
    // The last event is a key-up: nothing acts any more.
    etat_scene au_repos(*s, b.effacer);
    images(3);
    EXPECT_EQ(difference(etat_scene(*s, b.effacer), au_repos), "");
}

// SDL hands every event to the viewer as it gathers it, before its own queue of 128 could drop
// it; a quit request alone goes on into that queue, as the classic SDL calls the filter for it
// from a signal handler.
TEST_F(Boucle, SdlHandsEveryEventToTheQueueAsItGathersIt) {
    SDL_EventFilter filtre = SDL_GetEventFilter();
    ASSERT_NE(filtre, nullptr) << "no event filter";
    SDL_Event e = SDL_Event();
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_RIGHT;
    EXPECT_EQ(filtre(&e), 0);
    EXPECT_EQ(evenements_en_attente().taille(), 1u);
    e.type = SDL_QUIT;
    EXPECT_EQ(filtre(&e), 1);
    EXPECT_EQ(evenements_en_attente().taille(), 1u);
    float x = cube_x();
    images(2);
    EXPECT_EQ(cube_x(), x + 8);
}

TEST_F(Boucle, EscapeEndsTheLoopAfterACompleteFrameAndItsKeyUpDoesNothing) {
    relacher(SDLK_ESCAPE);
    images(2);
    EXPECT_EQ(b.continuer, 1);
    appuyer(SDLK_ESCAPE);
    images(1);
    EXPECT_EQ(b.continuer, 0);
    EXPECT_EQ(pauses, std::vector<Uint32>(3, 40));
}

class FinApresUneRafale : public Boucle, public ::testing::WithParamInterface<Uint8> {};

// Escape or a quit request acts at the next frame, however many events wait before it.
TEST_P(FinApresUneRafale, EndsTheLoopAtTheNextFrame) {
    for (int i = 0; i < 60; i++) {
        appuyer(i % 2 ? SDLK_RIGHT : SDLK_UP);
        relacher(i % 2 ? SDLK_RIGHT : SDLK_UP);
    }
    relacher(SDLK_ESCAPE);
    pousser(GetParam(), SDLK_ESCAPE);
    images(1);
    EXPECT_EQ(b.continuer, 0);
    EXPECT_EQ(b.evenement.type, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Boucle, FinApresUneRafale,
                         ::testing::Values(Uint8(SDL_KEYDOWN), Uint8(SDL_QUIT)),
                         [](const ::testing::TestParamInfo<Uint8> &i) {
                             return std::string(i.param == SDL_QUIT ? "quit_event" : "Escape");
                         });

TEST_F(Boucle, AToggleKeysFramePausesAHundredMoreAndActsAgainWhileHeld) {
    appuyer(SDLK_KP9);
    images(1);
    EXPECT_EQ(s->rot_x, 1);
    EXPECT_EQ(pauses, (std::vector<Uint32>{100, 40}));
    images(1);
    EXPECT_EQ(s->rot_x, -1);
    EXPECT_EQ(pauses, (std::vector<Uint32>{100, 40, 100, 40}));
}

TEST_F(Boucle, TrailsKeepWhatEarlierFramesDrew) {
    // Point 0 of the cube, at (-50, -170, -50) after start-up, lands on column 456, row 195.
    const Uint32 jaune = SDL_MapRGB(ecran->format, 255, 255, 0);
    appuyer(SDLK_RIGHT);
    images(4);
    int sans_trainees = pixels_allumes();
    EXPECT_NE(pixel(456, 195), jaune);

    s.reset(new scene(b.blanc));
    s->pause = noter_pause;
    appuyer(SDLK_KP_PERIOD);
    images(1);
    EXPECT_EQ(b.effacer, -1);
    appuyer(SDLK_RIGHT);
    images(4);
    EXPECT_EQ(pixel(456, 195), jaune);
    EXPECT_GT(pixels_allumes(), sans_trainees + 1000);
}

// A whole run of the loop in a child process: how it ends and with what status.
struct cas_fin {
    const char *nom;
    Uint8 type;
    SDLKey code;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const cas_fin &c, std::ostream *os) {
    *os << c.nom;
}

class Fin : public Boucle, public ::testing::WithParamInterface<cas_fin> {};

// The loop's own bound: a loop that never ends fails its case with a message, not a timeout.
const int IMAGES_AU_PLUS = 50;
void pause_comptee(Uint32) {
    static int images = 0;
    if (++images == IMAGES_AU_PLUS) {
        std::fprintf(stderr, "the loop ran %d frames without ending\n", IMAGES_AU_PLUS);
        std::_Exit(2);
    }
}

TEST_P(Fin, EndsTheProcessWithStatusZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            b.pause = s->pause = pause_comptee;
            appuyer(SDLK_RIGHT);
            pousser(GetParam().type, GetParam().code);
            std::exit(tourner(b, *s));
        },
        ::testing::ExitedWithCode(0), "^$");
}

INSTANTIATE_TEST_SUITE_P(Boucle, Fin,
                         ::testing::Values(cas_fin{"Escape", SDL_KEYDOWN, SDLK_ESCAPE},
                                           cas_fin{"quit_event", SDL_QUIT, SDLK_UNKNOWN}),
                         [](const ::testing::TestParamInfo<cas_fin> &i) { return i.param.nom; });

} // namespace
