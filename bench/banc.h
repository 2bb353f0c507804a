#ifndef BANC_H
#define BANC_H

#include "main.h"

#include <cstddef>

// The screen, opened once through the viewer's own start-up; the car files are then read
// from the data folder, which becomes the working directory.
boucle &banc_ouvert();

// New-expressions made by this thread so far: those of the global operator new, counted by
// its replacement here, and the points that vecteur's own allocation function made.
std::size_t allocations_faites();

#endif
