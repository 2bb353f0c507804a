#include "lecture.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// The reader needs no screen: the checks build their points with their colour given.
SDL_Surface *ecran = nullptr;
int RESOL_X = 1024;
int RESOL_Y = 768;

namespace {

// Every file of the fuzzer's corpus, the crashes it ever found among them, read again by the
// plain build and the sanitizer build of the suite.
TEST(Corpus, EveryCorpusFileKeepsTheReadersPromises) {
    std::vector<std::filesystem::path> fichiers;
    for (const auto &e : std::filesystem::directory_iterator(OBJET3D_CORPUS))
        if (e.is_regular_file())
            fichiers.push_back(e.path());
    ASSERT_FALSE(fichiers.empty()) << "no corpus in " << OBJET3D_CORPUS;
    for (const auto &chemin : fichiers) {
        std::ifstream f(chemin, std::ios::binary);
        std::vector<std::uint8_t> octets((std::istreambuf_iterator<char>(f)),
                                         std::istreambuf_iterator<char>());
        EXPECT_EQ(defaut_de_lecture(octets.data(), octets.size()), "") << chemin;
    }
}

} // namespace
