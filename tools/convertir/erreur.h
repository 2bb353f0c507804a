#pragma once
// Une conversion impossible : la raison, en une ligne, que l'outil affiche après le nom du fichier.
#include <stdexcept>
#include <string>

class erreur_conversion : public std::runtime_error {
  public:
    explicit erreur_conversion(const std::string &raison) : std::runtime_error(raison) {}
};
