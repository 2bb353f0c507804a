#pragma once
// Runs a program as a child process and keeps what it left: its status, its standard output and
// error, and the peak memory of it and its own children.
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

using variables = std::vector<std::pair<std::string, std::string>>;

struct fin_programme {
    int statut;            // exit status, or -1 when it did not exit by itself
    bool encore_vivant;    // still running when the time ran out (it was then killed)
    std::string erreur;    // all it wrote on standard error
    std::string sortie;    // all it wrote on standard output
    int signal = 0;        // the signal that ended it, if one did
    double memoire_mo = 0; // the peak resident memory of it or of any child it waited for
};

// A program started and not yet waited for.
struct programme_lance {
    pid_t pid;
    int sortie, erreur; // the files that keep its output
};

// Starts `programme arguments...` in `dossier` with SDL's dummy video driver, standard input
// closed, the variables `env` set on top of ours and the signals `ignores` ignored (as nohup or
// a shell's background job leave them).
programme_lance demarrer(const std::string &programme, const std::vector<std::string> &arguments,
                         const std::string &dossier, const variables &env = {},
                         const std::vector<int> &ignores = {});

// The processes whose parent is `parent`, from /proc.
std::vector<pid_t> enfants_de(pid_t parent);
// The first child of `parent` to appear within `secondes`, -1 if none did.
pid_t attendre_un_enfant(pid_t parent, double secondes);
// Whether `pid` runs still: a zombie, dead and not yet reaped, does not.
bool encore_en_vie(pid_t pid);
// Waits until `pid` holds open a file whose name ends with `fin` (its reading has begun); false
// when it does not within `secondes`.
bool attendre_fichier_ouvert(pid_t pid, const std::string &fin, double secondes);

// Waits for it to end, and kills it after `secondes` if it is still running.
fin_programme attendre(const programme_lance &p, double secondes = 60);

fin_programme lancer(const std::string &programme, const std::vector<std::string> &arguments,
                     const std::string &dossier, double secondes = 60, const variables &env = {});
