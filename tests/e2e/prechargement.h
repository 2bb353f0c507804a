#ifndef E2E_PRECHARGEMENT_H
#define E2E_PRECHARGEMENT_H

#include "../lien_prechargeable.h"
#include "x_virtuel.h"

#include <string>

// Waits until the preloaded stand-in has written its line in `annonce` as the loader loaded it
// (tests/annonce.h). When the loader refused the library, it only warns on the program's
// standard error and the program runs on without it: the announcement never comes, and this
// says so after `limite`, or as soon as the program has ended without it.
bool annonce_vue(const std::string &annonce, processus &vue, millisecondes limite);

#endif
