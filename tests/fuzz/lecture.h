#ifndef LECTURE_H
#define LECTURE_H

#include <cstddef>
#include <cstdint>
#include <string>

// Reads the bytes as a car file with lire_points, for several model sizes, and checks what the
// reader promises whatever the bytes: it stays within the points it is given, every point it
// sets is finite, it leaves the colours alone, and it either reads them all (0) or names the
// first triple it could not use, leaving that one and the later ones untouched. Empty when the
// promises hold, else the first one broken.
std::string defaut_de_lecture(const std::uint8_t *octets, std::size_t taille);

#endif
