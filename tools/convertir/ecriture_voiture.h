#pragma once
// The car file: three numbers a line, in eighths of a screen unit, to the hundredth.
#include "geometrie.h"

#include <string>
#include <vector>

// The file's text, the points sorted by x, then y, then z: the file reads along the object, and
// the same cloud always gives the same bytes whatever order it came in. Throws
// erreur_conversion when two points fall on the same line once rounded: the viewer would draw
// fewer points than the file counts.
std::string texte_voiture(const std::vector<point> &huitiemes);

// What `chemin` names once its symbolic links are followed, link after link (the last one may
// lead to a file that does not exist yet). Throws erreur_conversion on a loop.
std::string suivre_liens(const std::string &chemin);

// The target, checked as the conversion starts so that a target that cannot be written is told
// at once, before a long read: a folder, a socket or a block device is refused, as is a folder
// that cannot be written into. A regular file (or none yet) is replaced whole: the text goes into
// a temporary file beside the file that `cible` names (through its symbolic links, so that a link
// stays a link and its target gets the text), renamed over it once complete; the temporary
// exists only while it is written, and an interruption then (SIGINT, SIGTERM, SIGHUP, unless
// ignored) removes it. A character device or a FIFO (/dev/null, /dev/stdout into a pipe) is
// written into, never replaced. With `creer_dossier`, the missing folders of the target are
// made when it is written. Throws erreur_conversion.
class sortie_reservee {
  public:
    sortie_reservee(const std::string &cible, bool creer_dossier);
    void ecrire(const std::string &texte) const;

  private:
    std::string fichier;
    bool directe = false, creer_dossier = false;
};
