#include "flux_memoire.h"

// POSIX: the stream reads the caller's bytes in place, with no copy that would hide a read past
// their end from the sanitizers.
std::FILE *flux_de(char *octets, std::size_t taille) {
    static char vide = 0; // fmemopen wants a buffer even for no bytes at all
    return fmemopen(taille == 0 ? &vide : octets, taille, "r");
}
