#include "ecriture_las.h"

#include <cstring>

void poser(std::string &o, std::size_t ou, std::uint64_t v, int octets) {
    for (int i = 0; i < octets; ++i)
        o[ou + std::size_t(i)] = char(v >> (8 * i) & 0xFF);
}

void poser_reel(std::string &o, std::size_t ou, double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    poser(o, ou, bits, 8);
}

std::size_t taille_entete(int mineure) {
    return mineure >= 4 ? 375 : mineure == 3 ? 235 : 227;
}

std::string octets_las(const fichier_las &l) {
    const std::size_t entete = taille_entete(l.mineure) + std::size_t(l.entete_en_plus);
    const std::size_t point = std::size_t(taille_format[l.format] + l.octets_en_plus);
    std::string o(entete, '\0');
    std::memcpy(&o[0], "LASF", 4);
    o[24] = 1;
    o[25] = char(l.mineure);
    std::memcpy(&o[26], "objet3d essais", 14);
    poser(o, taille_entete_a, entete, 2);
    poser(o, nombre_vlr_a, std::uint64_t(l.vlr), 4);
    o[format_a] = char(l.format);
    poser(o, taille_point_a, point, 2);
    const std::uint64_t n = l.points.size();
    bool ancien = l.mineure < 4 || (l.format < 6 && l.ancien_compte);
    poser(o, ancien_compte_a, ancien ? n : 0, 4);
    poser(o, ancien_compte_a + 4, ancien ? n : 0, 4); // all first returns
    for (int a = 0; a < 3; ++a) {
        poser_reel(o, echelles_a + 8 * std::size_t(a), l.echelle[std::size_t(a)]);
        poser_reel(o, decalages_a + 8 * std::size_t(a), l.decalage[std::size_t(a)]);
    }
    if (l.mineure >= 4) {
        poser(o, compte_64_a, n, 8);
        poser(o, compte_64_a + 8, n, 8);
    }
    // Each record says who wrote it and what it holds, with bytes that read as points if taken
    // for them.
    for (int k = 0; k < l.vlr; ++k) {
        std::string r(54 + 40 + std::size_t(k), char(0x7F));
        poser(r, 0, 0, 2);
        std::memcpy(&r[2], "objet3d\0\0\0\0\0\0\0\0\0", 16);
        poser(r, 18, 1000 + std::uint64_t(k), 2);
        poser(r, 20, r.size() - 54, 2);
        o += r;
    }
    poser(o, debut_points_a, o.size(), 4);
    for (const entiers &p : l.points) {
        std::string r(point, char(0xA5));
        for (int a = 0; a < 3; ++a)
            poser(r, 4 * std::size_t(a), std::uint32_t(p[std::size_t(a)]), 4);
        o += r;
    }
    o += std::string(std::size_t(l.apres_points), char(0x5A));
    return o;
}
