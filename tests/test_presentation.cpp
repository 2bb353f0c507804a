#include "main.h"
#include "variables.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

const char *const VARIABLES[] = {"SDL_RENDER_DRIVER", "SDL_FRAMEBUFFER_ACCELERATION",
                                 "SDL12COMPAT_SCALE_METHOD", "SDL_RENDER_SCALE_QUALITY"};

// The four variables before and after, in the order above; nullptr is unset.
struct cas_presentation {
    const char *nom;
    const char *avant[4];
    const char *apres[4];
};

void PrintTo(const cas_presentation &c, std::ostream *os) {
    *os << c.nom;
}

const cas_presentation cas[] = {
    {"nothing_chosen", {}, {"software", "0", "nearest", nullptr}},
    {"renderer_chosen", {"opengl"}, {"opengl", nullptr, "nearest", nullptr}},
    {"acceleration_chosen", {nullptr, "1"}, {nullptr, "1", "nearest", nullptr}},
    {"method_chosen", {nullptr, nullptr, "linear"}, {"software", "0", "linear", nullptr}},
    {"quality_chosen", {nullptr, nullptr, nullptr, "linear"}, {"software", "0", nullptr, "linear"}},
    // An empty value is no choice: SDL reads it as unset.
    {"empty_values", {"", "", "", ""}, {"software", "0", "nearest", ""}},
};

class Presentation : public ::testing::TestWithParam<cas_presentation> {
  protected:
    void TearDown() override {
        for (const char *v : VARIABLES)
            poser_variable(v, nullptr);
    }
};

TEST_P(Presentation, TheUsersChoiceWinsElseSoftwareAndNearest) {
    const cas_presentation &c = GetParam();
    for (int i = 0; i < 4; i++) {
        poser_variable(VARIABLES[i], c.avant[i]);
        if (c.avant[i] != nullptr && std::getenv(VARIABLES[i]) == nullptr)
            GTEST_SKIP() << "this system holds no variable with an empty value";
    }
    choisir_presentation();
    for (int i = 0; i < 4; i++) {
        const char *v = SDL_getenv(VARIABLES[i]); // where SDL itself reads them
        if (c.apres[i] == nullptr)
            EXPECT_EQ(v, nullptr) << VARIABLES[i] << "=" << v;
        else
            EXPECT_STREQ(v, c.apres[i]) << VARIABLES[i];
    }
}

INSTANTIATE_TEST_SUITE_P(Environnement, Presentation, ::testing::ValuesIn(cas),
                         [](const ::testing::TestParamInfo<cas_presentation> &i) {
                             return std::string(i.param.nom);
                         });

// Which driver, landed on with none asked for or asked for by name, leaves the viewer unseen.
struct cas_pilote {
    const char *demande; // SDL_VIDEODRIVER, nullptr when unset
    const char *pilote;  // the driver SDL started, nullptr for none
    bool sans_affichage;
};

void PrintTo(const cas_pilote &c, std::ostream *os) {
    *os << (c.demande != nullptr ? c.demande : "(unset)") << " -> "
        << (c.pilote != nullptr ? c.pilote : "(none)");
}

const cas_pilote pilotes[] = {
    {nullptr, "x11", false},
    {nullptr, "wayland", false},
    {nullptr, "kmsdrm", false},
    {nullptr, "windows", false},
    {nullptr, "fbcon", false},
    {nullptr, nullptr, false},
    {nullptr, "offscreen", true},
    {nullptr, "dummy", true},
    {"", "dummy", true},
    // The classic SDL 1.2's terminal drivers: ASCII art in a terminal, or nothing without one.
    {nullptr, "aalib", true},
    {nullptr, "caca", true},
    {"", "caca", true},
    {"caca", "caca", false},
    {"aalib", "aalib", false},
    {"dummy", "dummy", false},
    {"offscreen", "offscreen", false}};

class Pilote : public ::testing::TestWithParam<cas_pilote> {};

TEST_P(Pilote, OnlyADriverNobodyAskedForThatShowsNothingStopsTheViewer) {
    const cas_pilote &c = GetParam();
    EXPECT_EQ(pilote_sans_affichage(c.demande, c.pilote), c.sans_affichage);
}

INSTANTIATE_TEST_SUITE_P(Demarrage, Pilote, ::testing::ValuesIn(pilotes),
                         [](const ::testing::TestParamInfo<cas_pilote> &i) {
                             const cas_pilote &c = i.param;
                             std::string demande = c.demande == nullptr   ? "unset"
                                                   : c.demande[0] == '\0' ? "empty"
                                                                          : c.demande;
                             return "asked_" + demande + "_got_" +
                                    (c.pilote != nullptr ? c.pilote : "none");
                         });

} // namespace
