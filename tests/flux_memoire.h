#ifndef FLUX_MEMOIRE_H
#define FLUX_MEMOIRE_H

#include <cstddef>
#include <cstdio>

// A stream open for reading that gives exactly these bytes, then end of file, as a file of the
// viewer would; nullptr if none can be had. The bytes must outlive the stream (fclose ends it).
std::FILE *flux_de(char *octets, std::size_t taille);

#endif
