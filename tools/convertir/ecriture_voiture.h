#pragma once
// The car file: three numbers a line, in eighths of a screen unit, to the hundredth.
#include "geometrie.h"

#include <string>
#include <vector>

// The file's text, the points sorted by x, then y, then z: the file reads along the object, and
// the same cloud always gives the same bytes whatever order it came in.
std::string texte_voiture(const std::vector<point> &huitiemes);

// What `chemin` names once its symbolic links are followed, link after link (the last one may
// lead to a file that does not exist yet). Throws erreur_conversion on a loop.
std::string suivre_liens(const std::string &chemin);

// The target, reserved as the conversion starts: a temporary file is created beside the file
// that `cible` names (through its symbolic links, so that a link stays a link and its target
// gets the text), then renamed over it once complete. Until then a failure, a refusal or an
// interruption (SIGINT, SIGTERM, SIGHUP) removes the temporary file and leaves the target as it
// was. Reserving first also tells at once that the target cannot be written, before a long read.
// One reservation at a time. Throws erreur_conversion.
class sortie_reservee {
  public:
    explicit sortie_reservee(const std::string &cible);
    ~sortie_reservee();
    sortie_reservee(const sortie_reservee &) = delete;
    sortie_reservee &operator=(const sortie_reservee &) = delete;

    void ecrire(const std::string &texte);

  private:
    std::string fichier, temporaire;
    int fd = -1;
};
