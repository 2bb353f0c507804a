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
        SDL_Event e;
        while (SDL_PollEvent(&e)) // whatever the driver queued at start-up
            ;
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

TEST_F(Boucle, AnyOtherEventEndsTheRepetition) {
    float x = cube_x();
    appuyer(SDLK_RIGHT);
    images(2);
    pousser(SDL_MOUSEBUTTONDOWN);
    images(3);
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
