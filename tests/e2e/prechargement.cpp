#include "prechargement.h"

#include <chrono>
#include <sys/stat.h>
#include <thread>

namespace {

bool existe(const std::string &chemin) {
    struct stat s;
    return stat(chemin.c_str(), &s) == 0;
}

} // namespace

bool annonce_vue(const std::string &annonce, processus &vue, millisecondes limite) {
    auto fin = std::chrono::steady_clock::now() + limite;
    for (;;) {
        if (existe(annonce))
            return true;
        // The stand-in writes before the program's main, so an ended program has had its chance.
        if (!vue.vivant() || std::chrono::steady_clock::now() >= fin)
            return existe(annonce);
        std::this_thread::sleep_for(millisecondes(5));
    }
}
