#pragma once
// LAS files written for the tests, as a scanner's software writes them, each field open to being
// bent by a test.
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using entiers = std::array<std::int32_t, 3>;

inline const std::vector<entiers> quelques_points = {{0, 0, 0},
                                                     {1, -1, 2},
                                                     {std::numeric_limits<std::int32_t>::max(),
                                                      std::numeric_limits<std::int32_t>::min(),
                                                      -123456789},
                                                     {-7, 300000, 5},
                                                     {40000, 50000, -60000}};

// A LAS file as a scanner's software writes one; each field may be bent by a test.
struct fichier_las {
    int mineure = 2;
    int format = 0;
    int octets_en_plus = 0;    // after each record's own fields
    int vlr = 0;               // variable-length records between the header and the points
    int entete_en_plus = 0;    // bytes of the header block beyond its version's fields
    int apres_points = 0;      // bytes after the points, as 1.4's extended records
    bool ancien_compte = true; // 1.4: the 32-bit count set too, where it may be
    std::array<double, 3> echelle{0.01, 0.001, 0.0005}, decalage{1000, -2000, 3};
    std::vector<entiers> points = quelques_points;
};

inline const int taille_format[] = {20, 28, 26, 34, 57, 63, 30, 36, 38, 59, 67};

// v's `octets` low bytes at `ou`, little-endian; a double's bits likewise.
void poser(std::string &o, std::size_t ou, std::uint64_t v, int octets);
void poser_reel(std::string &o, std::size_t ou, double v);

std::size_t taille_entete(int mineure);

// Where the header's fields lie, by the public header block's layout.
inline const std::size_t taille_entete_a = 94, debut_points_a = 96, nombre_vlr_a = 100,
                         format_a = 104, taille_point_a = 105, ancien_compte_a = 107,
                         echelles_a = 131, decalages_a = 155, compte_64_a = 247;

std::string octets_las(const fichier_las &l);
