#ifndef E2E_AFFICHAGE_LENT_H
#define E2E_AFFICHAGE_LENT_H

#include "x_virtuel.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

// An X display of a number of its own, in front of a real server: its first client is put
// through to the server only after `retard`, as a loaded or distant display answers, and every
// client after it at once. What goes through is relayed both ways as it comes.
class affichage_lent {
  public:
    affichage_lent(const serveur_x &serveur, millisecondes retard);
    ~affichage_lent();
    affichage_lent(const affichage_lent &) = delete;
    affichage_lent &operator=(const affichage_lent &) = delete;

    std::string affichage; // ":N", empty when no number was free

  private:
    void accueillir();
    void relayer(int client, bool premier);

    int ecoute = -1;
    std::string chemin, cible;
    millisecondes retard;
    std::atomic<bool> fini{false};
    std::thread accueil;
    std::vector<std::thread> relais;
};

#endif
