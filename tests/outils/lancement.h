#pragma once
// Runs a program as a child process and keeps what it left: its status and its standard error.
#include <string>
#include <vector>

struct fin_programme {
    int statut;         // exit status, or -1 when it did not exit by itself
    bool encore_vivant; // still running when the time ran out (it was then killed)
    std::string erreur; // all it wrote on standard error
};

// Runs `programme arguments...` in `dossier` with SDL's dummy video driver, standard input
// closed, and kills it after `secondes` if it is still running.
fin_programme lancer(const std::string &programme, const std::vector<std::string> &arguments,
                     const std::string &dossier, double secondes = 60);
