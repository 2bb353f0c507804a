#ifndef PROCESSUS_H
#define PROCESSUS_H

#include <chrono>
#include <string>
#include <utility>
#include <vector>

// What a finished child process left: its exit status (-1 if it did not exit normally),
// everything it wrote on standard error, and why the launch itself went wrong, if it did
// (empty when the child ran as asked and ended within its time).
struct issue_processus {
    int statut;
    std::string erreur;
    std::string incident;
};

// How to run the built viewer: in a folder, with extra environment variables, standard input
// closed. `annonce`, when not empty, is a file that a preloaded stand-in writes as it is
// loaded; a child that has not written it after a moment is ended and the launch reported as
// failed, so that a stand-in the loader refused shows at once instead of as a hang.
struct lancement {
    std::string dossier;
    std::vector<std::pair<std::string, std::string>> env;
    std::string annonce;
    std::chrono::milliseconds limite = std::chrono::seconds(30);
};

issue_processus lancer_visionneuse(const lancement &l);

// Whether stand-ins go in through the dynamic loader's LD_PRELOAD. On Windows the library named
// in LD_PRELOAD takes SDL.dll's place beside the viewer instead, the real one beside it as
// SDLvrai.dll, and no path is split.
bool prechargement_ld_preload();

// A path to a shared library that the dynamic loader can take in LD_PRELOAD, which it splits
// at spaces and colons: the library itself when its path holds neither, else a link to it in
// a fresh folder under /tmp, removed when the test program ends.
std::string chemin_prechargeable(const std::string &bibliotheque);

#endif
