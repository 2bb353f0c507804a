#pragma once
// A pseudo-random generator of fixed seed (splitmix64). It is written here rather than taken
// from <random>: the standard library's distributions do not give the same numbers from one
// implementation to another, and the conversion must give the same bytes everywhere.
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

    // A real of [0, 1) with 53 bits, exact: no rounding that depends on the platform.
    double uniforme() { return double(suivant() >> 11) * (1.0 / 9007199254740992.0); }

  private:
    std::uint64_t etat;
};
