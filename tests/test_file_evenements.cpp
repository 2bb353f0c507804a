#include "file_evenements.h"

#include <gtest/gtest.h>

namespace {

SDL_Event evenement(Uint8 type, SDLKey k = SDLK_UNKNOWN) {
    SDL_Event e = SDL_Event();
    e.type = type;
    e.key.keysym.sym = k;
    return e;
}

SDL_Event bas(SDLKey k) {
    return evenement(SDL_KEYDOWN, k);
}

// The type and key of each event that the queue hands out until it is empty.
std::vector<std::pair<int, int>> tout_prendre(file_evenements &f) {
    std::vector<std::pair<int, int>> r;
    SDL_Event e;
    while (f.prendre(e)) {
        r.push_back({e.type, e.key.keysym.sym});
        if (e.type == SDL_QUIT || e.key.keysym.sym == SDLK_ESCAPE)
            break; // handed out again and again: the loop ends on it
    }
    return r;
}

TEST(FileEvenements, HandsEventsOutInOrderAndLeavesTheRecordWhenEmpty) {
    file_evenements f;
    f.recueillir(bas(SDLK_a));
    f.recueillir(evenement(SDL_KEYUP, SDLK_a));
    f.recueillir(evenement(SDL_ACTIVEEVENT));
    EXPECT_EQ(tout_prendre(f),
              (std::vector<std::pair<int, int>>{
                  {SDL_KEYDOWN, SDLK_a}, {SDL_KEYUP, SDLK_a}, {SDL_ACTIVEEVENT, 0}}));
    SDL_Event record = bas(SDLK_RIGHT);
    EXPECT_FALSE(f.prendre(record));
    EXPECT_EQ(record.key.keysym.sym, SDLK_RIGHT);
}

TEST(FileEvenements, LetsTheMouseGo) {
    file_evenements f;
    for (Uint8 type : {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        EXPECT_TRUE(f.recueillir(evenement(type))) << int(type);
        EXPECT_EQ(f.taille(), 0u) << int(type);
    }
}

// The first end request is handed out before anything that waits, and again after: the loop
// ends on it. Escape's key-up is an event like any other.
TEST(FileEvenements, AnEndRequestGoesFirst) {
    for (Uint8 type : {Uint8(SDL_KEYDOWN), Uint8(SDL_QUIT)}) {
        file_evenements f;
        f.recueillir(bas(SDLK_a));
        f.recueillir(evenement(SDL_KEYUP, SDLK_ESCAPE));
        f.recueillir(evenement(type, SDLK_ESCAPE));
        f.recueillir(evenement(type == SDL_QUIT ? SDL_KEYDOWN : SDL_QUIT, SDLK_ESCAPE));
        SDL_Event e;
        for (int i = 0; i < 2; i++) {
            ASSERT_TRUE(f.prendre(e));
            EXPECT_EQ(e.type, type);
        }
        f.vider();
        EXPECT_FALSE(f.prendre(e));
    }
}

// Full, it takes no more events but end requests, and takes them again once one is out.
TEST(FileEvenements, FullItRefusesAllButAnEndRequest) {
    file_evenements f(3);
    for (SDLKey k : {SDLK_a, SDLK_z, SDLK_h})
        EXPECT_TRUE(f.recueillir(bas(k)));
    EXPECT_FALSE(f.recueillir(bas(SDLK_j)));
    SDL_Event e;
    ASSERT_TRUE(f.prendre(e));
    EXPECT_EQ(e.key.keysym.sym, SDLK_a);
    EXPECT_TRUE(f.recueillir(bas(SDLK_j)));
    EXPECT_FALSE(f.recueillir(bas(SDLK_c)));
    EXPECT_TRUE(f.recueillir(bas(SDLK_ESCAPE)));
    ASSERT_TRUE(f.prendre(e));
    EXPECT_EQ(e.key.keysym.sym, SDLK_ESCAPE);
}

} // namespace
