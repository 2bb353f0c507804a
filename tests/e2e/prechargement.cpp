#include "prechargement.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <thread>

namespace fs = std::filesystem;

lien_prechargeable::lien_prechargeable(const std::string &bibliotheque) {
    std::string modele = "/tmp/objet3d-lien-XXXXXX";
    if (mkdtemp(&modele[0]) == nullptr) {
        raison = "cannot make a folder under /tmp for a link to " + bibliotheque;
        chemin = bibliotheque;
        return;
    }
    dossier = modele;
    chemin = dossier + "/" + fs::path(bibliotheque).filename().string();
    std::error_code e;
    fs::create_symlink(bibliotheque, chemin, e);
    if (e)
        raison = "cannot link " + chemin + " to " + bibliotheque + ": " + e.message();
}

lien_prechargeable::~lien_prechargeable() {
    std::error_code e;
    if (!dossier.empty())
        fs::remove_all(dossier, e);
}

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
