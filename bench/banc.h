#ifndef BANC_H
#define BANC_H

#include "main.h"

#include <cstddef>

// The screen, opened once through the viewer's own start-up; the car files are then read
// from the data folder, which becomes the working directory.
boucle &banc_ouvert();

// Global new-expressions made by this thread so far; counted by the replaced operator new.
std::size_t allocations_faites();

#endif
