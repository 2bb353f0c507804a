// LAS 1.0 to 1.4, the lidar scanners' exchange format, little-endian throughout: a public header
// block, variable-length records (read past: they describe the data, the points do not depend
// on them), then fixed-size point records of one of the formats 0 to 10. Every record starts with
// X, Y and Z as signed 32-bit integers, which the header's scale and offset turn into the
// coordinates, in double precision so that survey coordinates keep every digit; what follows
// them (intensity, classes, colours, waveforms, extra bytes) is not needed. LAZ, the compressed
// form, is refused with the way to decompress it.
#include "erreur.h"
#include "flux.h"
#include "lecteurs.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

const char *const laz = "LAS compressé (LAZ), que ce convertisseur ne lit pas : décompressez-le "
                        "d'abord, par exemple avec « laszip -i fichier.laz -o fichier.las » "
                        "(LAStools)";

// The record of each point format begins with these many bytes; a file may add extra ones.
const std::uint16_t taille_format[] = {20, 28, 26, 34, 57, 63, 30, 36, 38, 59, 67};

// The public header block: its size grew with the versions (1.3 adds the waveform data's start,
// 1.4 the extended records and the 64-bit point counts).
const std::size_t entete_1_0 = 227, entete_1_3 = 235, entete_1_4 = 375;

std::string illisible(const std::string &raison) {
    return "illisible au format LAS (" + raison + ")";
}

std::uint64_t entier_le(const unsigned char *o, int octets) {
    std::uint64_t v = 0;
    for (int i = octets - 1; i >= 0; --i)
        v = v << 8 | o[i];
    return v;
}

std::int32_t entier32_signe(const unsigned char *o) {
    return std::int32_t(std::uint32_t(entier_le(o, 4)));
}

double reel_le(const unsigned char *o) {
    std::uint64_t bits = entier_le(o, 8);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

struct axe {
    double echelle, decalage;
};

struct entete_las {
    std::uint64_t lus; // the bytes of the header read
    std::uint64_t taille_entete, debut_points, points;
    unsigned format, taille_point;
    axe axes[3];
};

bool extension_laz(const std::string &chemin) {
    std::string e = std::filesystem::path(chemin).extension().string();
    for (char &c : e)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return e == ".laz";
}

// The point count: 1.4 moved it to a 64-bit field and leaves the old 32-bit one at zero when
// the count does not fit or the format is 6 or above. The 64-bit field is the one that counts
// when it is set, as in the readers of the format's own tools.
std::uint64_t nombre_de_points(const unsigned char *o, unsigned mineure) {
    std::uint64_t ancien = entier_le(o + 107, 4);
    if (mineure < 4)
        return ancien;
    std::uint64_t nouveau = entier_le(o + 247, 8);
    return nouveau != 0 ? nouveau : ancien;
}

entete_las lire_entete(flux_fichier &f) {
    // The fields of 1.0 first, then those the version adds: no byte beyond its header is read.
    unsigned char o[entete_1_4];
    std::size_t lus = f.lire(o, entete_1_0);
    if (lus < 4 || std::memcmp(o, "LASF", 4) != 0)
        throw erreur_conversion(illisible("pas de signature « LASF »"));
    if (lus < entete_1_0)
        throw erreur_conversion(illisible("fichier tronqué dans l'en-tête"));
    const unsigned majeure = o[24], mineure = o[25];
    if (majeure != 1 || mineure > 4)
        throw erreur_conversion(illisible("version " + std::to_string(majeure) + "." +
                                          std::to_string(mineure) +
                                          " inconnue : lues de 1.0 à 1.4"));
    const std::size_t minimum = mineure >= 4 ? entete_1_4 : mineure == 3 ? entete_1_3 : entete_1_0;
    if (f.lire(o + entete_1_0, minimum - entete_1_0) != minimum - entete_1_0)
        throw erreur_conversion(illisible("fichier tronqué dans l'en-tête"));

    entete_las e;
    e.lus = minimum;
    e.taille_entete = entier_le(o + 94, 2);
    e.debut_points = entier_le(o + 96, 4);
    const unsigned format = o[104];
    e.taille_point = unsigned(entier_le(o + 105, 2));
    e.points = nombre_de_points(o, mineure);
    for (int a = 0; a < 3; ++a)
        e.axes[a] = {reel_le(o + 131 + 8 * a), reel_le(o + 155 + 8 * a)};

    const std::string version = "1." + std::to_string(mineure);
    if (e.taille_entete < minimum)
        throw erreur_conversion(illisible("en-tête de " + std::to_string(e.taille_entete) +
                                          " octets, moins que les " + std::to_string(minimum) +
                                          " de la version " + version));
    if (e.debut_points < e.taille_entete)
        throw erreur_conversion(illisible("points annoncés à l'octet " +
                                          std::to_string(e.debut_points) + ", dans l'en-tête de " +
                                          std::to_string(e.taille_entete) + " octets"));
    // The compressor marks its files by setting the top bits of the point format.
    if (format & 0xC0)
        throw erreur_conversion(laz);
    e.format = format;
    if (e.format >= std::size(taille_format))
        throw erreur_conversion(
            illisible("format de points " + std::to_string(e.format) + " inconnu : lus de 0 à 10"));
    if (e.taille_point < taille_format[e.format])
        throw erreur_conversion(illisible(
            "points de " + std::to_string(e.taille_point) + " octets, moins que les " +
            std::to_string(taille_format[e.format]) + " du format " + std::to_string(e.format)));
    const char noms[] = {'x', 'y', 'z'};
    for (int a = 0; a < 3; ++a)
        if (!std::isfinite(e.axes[a].echelle) || e.axes[a].echelle == 0 ||
            !std::isfinite(e.axes[a].decalage))
            throw erreur_conversion(illisible(
                std::string("échelle nulle ou non finie, ou décalage non fini, en ") + noms[a]));
    return e;
}

// Reads past the bytes up to `jusqu_a`, counted from the start of the file.
void passer(flux_fichier &f, std::uint64_t deja_lus, std::uint64_t jusqu_a) {
    std::vector<unsigned char> poubelle(
        std::size_t(std::min<std::uint64_t>(1 << 16, jusqu_a - deja_lus)));
    for (std::uint64_t reste = jusqu_a - deja_lus; reste > 0;) {
        std::size_t n = std::size_t(std::min<std::uint64_t>(reste, poubelle.size()));
        if (f.lire(poubelle.data(), n) != n)
            throw erreur_conversion(illisible("fichier tronqué avant les points"));
        reste -= n;
    }
}

void lire_points(flux_fichier &f, const entete_las &e, objet_lu &objet) {
    // About a mebibyte a block, whatever the records' length (up to 64 KiB each).
    const std::size_t taille = e.taille_point,
                      par_bloc = std::max<std::size_t>(1, (1 << 20) / taille);
    std::vector<unsigned char> bloc(par_bloc * taille);
    objet.nuage.reserve(std::size_t(e.points));
    const axe &ax = e.axes[0], &ay = e.axes[1], &az = e.axes[2];
    for (std::uint64_t i = 0; i < e.points; i += par_bloc) {
        std::size_t k = std::size_t(std::min<std::uint64_t>(par_bloc, e.points - i));
        if (f.lire(bloc.data(), k * taille) != k * taille)
            throw erreur_conversion(illisible("fichier tronqué au point " + std::to_string(i + 1)));
        for (std::size_t j = 0; j < k; ++j) {
            const unsigned char *r = bloc.data() + j * taille;
            ajouter_point(objet, double(entier32_signe(r)) * ax.echelle + ax.decalage,
                          double(entier32_signe(r + 4)) * ay.echelle + ay.decalage,
                          double(entier32_signe(r + 8)) * az.echelle + az.decalage);
        }
    }
}

} // namespace

objet_lu lire_las(const std::string &chemin, const suivi &avance) {
    if (extension_laz(chemin))
        throw erreur_conversion(laz);
    flux_fichier f(chemin, avance);
    entete_las e = lire_entete(f);
    const std::uint64_t taille = f.taille();
    if (e.debut_points > taille)
        throw erreur_conversion(illisible("points annoncés à l'octet " +
                                          std::to_string(e.debut_points) + ", au-delà des " +
                                          std::to_string(taille) + " octets du fichier"));
    // What follows the points (the extended records of 1.4, waveforms) is not counted as points.
    const std::uint64_t presents = (taille - e.debut_points) / e.taille_point;
    if (e.points > presents)
        throw erreur_conversion(illisible("fichier tronqué : " + std::to_string(e.points) +
                                          " points annoncés, " + std::to_string(presents) +
                                          " présents"));
    passer(f, e.lus, e.debut_points);
    objet_lu objet;
    lire_points(f, e, objet);
    return objet;
}
