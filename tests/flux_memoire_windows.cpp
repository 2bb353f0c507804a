#include "flux_memoire.h"

#include <atomic>
#include <filesystem>
#include <process.h>
#include <string>

// Windows has no fmemopen: the bytes go through a temporary file, binary so that they come back
// unchanged, and opened with "D" so that the C library removes it when it is closed. Its name
// holds the process id and a count: tmpfile() names its files by a count of its own in the root
// of the drive, and tests running side by side then take each other's names and get no file.
std::FILE *flux_de(char *octets, std::size_t taille) {
    static std::atomic<unsigned> compte{0};
    std::string nom = "objet3d-flux-" + std::to_string(_getpid()) + "-" + std::to_string(++compte);
    std::filesystem::path chemin = std::filesystem::temp_directory_path() / nom;
    std::FILE *f = std::fopen(chemin.string().c_str(), "w+bD");
    if (f == nullptr)
        return nullptr;
    if (std::fwrite(octets, 1, taille, f) != taille || std::fseek(f, 0, SEEK_SET) != 0) {
        std::fclose(f);
        return nullptr;
    }
    return f;
}
