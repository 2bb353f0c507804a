#include "lien_prechargeable.h"

#include <cstdlib>
#include <filesystem>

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
