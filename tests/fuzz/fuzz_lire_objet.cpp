// libFuzzer target of the converter's reading step, lire_objet, in this process. An input is a
// file of one of the formats the converter reads: its first line names the format (the file's
// extension), the rest is the file's bytes. Every format is fuzzed: all the readers are the
// tool's own, compiled here with the rest. The inputs that once crashed a
// reader are kept in plantages_objet/, which the test suite replays through the converter.
// The converter's reader, not the car reader's lecture.h beside this file.
#include "../../tools/convertir/erreur.h"
#include "../../tools/convertir/lecture.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const char *const formats[] = {"ply", "pcd", "xyz",  "xyzn", "xyzrgb", "pts", "obj",
                               "stl", "off", "gltf", "glb",  "las",    "laz"};

std::string dossier;

void ecrire(const std::string &chemin, const std::uint8_t *octets, std::size_t taille) {
    std::FILE *f = std::fopen(chemin.c_str(), "wb");
    if (f == nullptr || std::fwrite(octets, 1, taille, f) != taille || std::fclose(f) != 0) {
        std::perror(chemin.c_str());
        std::abort();
    }
}

[[noreturn]] void faute(const std::string &quoi) {
    std::fprintf(stderr, "converter reader: %s\n", quoi.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    const char *tmp = std::getenv("TMPDIR");
    std::string modele = std::string(tmp ? tmp : "/tmp") + "/fuzz_lire_objet-XXXXXX";
    if (mkdtemp(&modele[0]) == nullptr)
        faute("no temporary folder");
    dossier = modele;
    // Every input file is removed once read, so the folder is empty at exit (libFuzzer's own
    // ends call exit); after a crash, the input is left there beside the artefact.
    std::atexit([] { rmdir(dossier.c_str()); });
    std::string liste;
    for (const char *f : formats)
        liste += std::string(" ") + f;
    std::fprintf(stderr, "fuzz_lire_objet: formats fuzzed:%s\n", liste.c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *octets, std::size_t taille) {
    std::size_t fin = 0;
    while (fin < taille && fin < 8 && octets[fin] != '\n')
        ++fin;
    if (fin == taille || octets[fin] != '\n')
        return 0;
    std::string format(reinterpret_cast<const char *>(octets), fin);
    bool garde = false;
    for (const char *f : formats)
        garde = garde || format == f;
    if (!garde)
        return 0;

    std::string chemin = dossier + "/entree." + format;
    ecrire(chemin, octets + fin + 1, taille - fin - 1);
    // What lire_objet promises: an object, or erreur_conversion and nothing else.
    try {
        objet_lu objet = lire_objet(chemin);
        if (objet.sommets.empty() && objet.nuage.empty())
            faute("an object without a vertex");
        if (objet.maillage != objet.nuage.empty())
            faute("a mesh's vertices held as a cloud's, or the reverse");
        if (objet.maillage && objet.faces.empty())
            faute("a mesh without a face");
        for (const point &p : objet.sommets)
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                faute("a vertex that is not finite");
        for (const point_f &p : objet.nuage.tous())
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                faute("a cloud's point that is not finite");
    } catch (const erreur_conversion &) {
    }
    unlink(chemin.c_str());
    return 0;
}
