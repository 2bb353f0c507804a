#ifndef PROCESSUS_H
#define PROCESSUS_H

#include <string>
#include <utility>
#include <vector>

// What a finished child process left: its exit status (-1 if it did not exit normally) and
// everything it wrote on standard error.
struct issue_processus {
    int statut;
    std::string erreur;
};

// Runs the built viewer in a folder with extra environment variables, standard input closed.
issue_processus lancer_visionneuse(const std::string &dossier,
                                   const std::vector<std::pair<std::string, std::string>> &env);

#endif
