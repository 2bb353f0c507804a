#pragma once
// The reading of an untrusted file, kept apart from the converter. A reader that crashed, hung or
// swallowed memory on malformed input would take the converter with it: lire_objet runs in a
// child process held to limits on memory and time. Whatever happens to the child, the
// converter ends with one line naming the reason.
#include "geometrie.h"
#include "lecture_travail.h"

#include <cstdint>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

struct entree_verifiee {
    std::string chemin;
    struct stat etat;
};

// The input checked before anything reads it: it must be a regular file that is not empty. A
// folder, a FIFO or a device is refused at once, without being opened for reading in a way that
// blocks. Throws erreur_conversion.
entree_verifiee verifier_entree(const std::string &chemin);

// What the reading may take of the machine, from the input's real content (a sparse file's
// holes do not count; a glTF file's external buffers do): memory beyond what the process holds
// already, never more than the machine has available, and wall-clock seconds.
struct limites_lecture {
    std::uint64_t memoire;
    double secondes;
};
limites_lecture limites_pour(const entree_verifiee &entree);

// lire_objet(entree.chemin) in a child process within `limites`, its progress bar shown when
// `barre`, then `travail` on what it read, there too: the child sends back the few points the
// work keeps rather than the millions read (through a pipe, those cost a third of a conversion).
// The child's standard error is kept: it gives a library's one-line reason for a refusal, and
// when the child crashes or is stopped it is passed on to ours before the line that says so.
// Throws erreur_conversion: the reading's or the work's reason, or the child's end.
points_lus lire_objet_isole(const entree_verifiee &entree, const limites_lecture &limites,
                            bool barre,
                            const std::function<std::vector<point>(objet_lu &objet)> &travail);
