#pragma once
// Générateur pseudo-aléatoire à graine fixe (splitmix64). Il est écrit ici plutôt que pris dans
// <random> : les distributions de la bibliothèque standard ne donnent pas les mêmes nombres d'une
// implémentation à l'autre, et la conversion doit donner les mêmes octets partout.
#include <cstdint>

class generateur {
  public:
    explicit generateur(std::uint64_t graine) : etat(graine) {}

    std::uint64_t suivant() {
        std::uint64_t z = (etat += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // Un réel de [0, 1) à 53 bits, exact : aucun arrondi qui dépende de la plateforme.
    double uniforme() { return double(suivant() >> 11) * (1.0 / 9007199254740992.0); }

  private:
    std::uint64_t etat;
};
