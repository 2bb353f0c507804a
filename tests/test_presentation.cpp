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

} // namespace
