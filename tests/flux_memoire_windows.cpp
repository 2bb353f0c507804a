#include "flux_memoire.h"

// Windows has no fmemopen: the bytes go through an anonymous temporary file, binary so that
// they come back unchanged, removed by the C library when it is closed.
std::FILE *flux_de(char *octets, std::size_t taille) {
    std::FILE *f = std::tmpfile();
    if (f == nullptr)
        return nullptr;
    if (std::fwrite(octets, 1, taille, f) != taille || std::fseek(f, 0, SEEK_SET) != 0) {
        std::fclose(f);
        return nullptr;
    }
    return f;
}
