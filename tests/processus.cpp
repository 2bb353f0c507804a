#include "processus.h"

#include "lien_prechargeable.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono;

// A stand-in writes its announcement while the loader loads it, before the program runs: far
// less than this, even under a sanitizer.
constexpr milliseconds delai_annonce(3000);

bool existe(const std::string &chemin) {
    struct stat s;
    return !chemin.empty() && stat(chemin.c_str(), &s) == 0;
}

std::string lire(const std::string &chemin) {
    std::string texte;
    if (std::FILE *f = std::fopen(chemin.c_str(), "rb")) {
        char tampon[4096];
        size_t n;
        while ((n = std::fread(tampon, 1, sizeof tampon, f)) > 0)
            texte.append(tampon, n);
        std::fclose(f);
    }
    return texte;
}

[[noreturn]] void executer(const lancement &l, const std::string &journal) {
    for (const auto &v : l.env)
        setenv(v.first.c_str(), v.second.c_str(), 1);
    int err = open(journal.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int nul = open("/dev/null", O_RDWR);
    if (err < 0 || nul < 0 || chdir(l.dossier.c_str()) != 0)
        _exit(127);
    dup2(nul, 0);
    dup2(nul, 1);
    dup2(err, 2);
    execl(OBJET3D_BINAIRE, OBJET3D_BINAIRE, static_cast<char *>(nullptr));
    _exit(127);
}

// Waits for the child, ending it when it outlives its limit or when the stand-in it should
// have loaded has not announced itself in time.
std::string surveiller(pid_t pid, const lancement &l, int &etat) {
    auto debut = steady_clock::now();
    for (;;) {
        pid_t r = waitpid(pid, &etat, WNOHANG);
        if (r == pid || (r < 0 && errno != EINTR))
            break;
        auto ecoule = steady_clock::now() - debut;
        std::string incident;
        if (!l.annonce.empty() && ecoule > delai_annonce && !existe(l.annonce))
            incident = "the preloaded stand-in did not announce itself in " +
                       std::to_string(delai_annonce.count()) +
                       " ms: the loader did not load it (see its message below)";
        else if (ecoule > l.limite)
            incident = "the viewer was still running after " +
                       std::to_string(duration_cast<milliseconds>(l.limite).count()) + " ms";
        if (!incident.empty()) {
            kill(pid, SIGKILL);
            waitpid(pid, &etat, 0);
            return incident;
        }
        std::this_thread::sleep_for(milliseconds(5));
    }
    if (!l.annonce.empty() && !existe(l.annonce))
        return "the preloaded stand-in did not announce itself: the loader did not load it";
    return "";
}

} // namespace

issue_processus lancer_visionneuse(const lancement &l) {
    std::string journal = l.dossier + "/.stderr";
    if (!l.annonce.empty())
        std::remove(l.annonce.c_str());
    pid_t pid = fork();
    if (pid == 0)
        executer(l, journal);
    int etat = 0;
    std::string incident = surveiller(pid, l, etat);
    issue_processus r{WIFEXITED(etat) ? WEXITSTATUS(etat) : -1, lire(journal), incident};
    std::remove(journal.c_str());
    return r;
}

bool prechargement_ld_preload() {
    return true;
}

std::string chemin_prechargeable(const std::string &bibliotheque) {
    if (bibliotheque.find_first_of(" \t\n:") == std::string::npos)
        return bibliotheque;
    static std::vector<std::unique_ptr<lien_prechargeable>> liens; // kept to the program's end
    liens.push_back(std::make_unique<lien_prechargeable>(bibliotheque));
    if (!liens.back()->raison.empty())
        ADD_FAILURE() << liens.back()->raison;
    return liens.back()->chemin;
}
