#pragma once
// Barre de progression sur la sortie d'erreur, affichée seulement quand celle-ci est un terminal.
#include <functional>

class progression {
  public:
    progression(const char *etape, bool active);
    ~progression();
    void avancer(double fraction); // de 0 à 1
    void finir();

  private:
    const char *etape;
    bool active;
    int affiche = -1;
};

using suivi = std::function<void(double)>; // reçoit l'avancement, de 0 à 1

bool sortie_erreur_terminal();
