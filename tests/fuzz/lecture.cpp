#include "lecture.h"

#include "flux_memoire.h"
#include "voiture.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// What a point holds before the reader runs; none of it can come out of a division by 8 of a
// number that the reader accepts as a point of the file.
const float TEMOIN = -7777.25f;
const unsigned int COULEUR = 0xC0FFEE;

bool intact(const vecteur &p) {
    return p.get_x() == TEMOIN && p.get_y() == TEMOIN && p.get_z() == TEMOIN &&
           p.get_color() == COULEUR;
}

bool memes_bits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool memes_points(const vecteur &a, const vecteur &b) {
    return memes_bits(a.get_x(), b.get_x()) && memes_bits(a.get_y(), b.get_y()) &&
           memes_bits(a.get_z(), b.get_z()) && a.get_color() == b.get_color();
}

bool fini(const vecteur &p) {
    return std::isfinite(p.get_x()) && std::isfinite(p.get_y()) && std::isfinite(p.get_z());
}

struct lecture {
    int resultat;
    std::vector<vecteur> points;
};

// The points are exactly n on the heap, so that a write past the last one is a sanitizer report.
lecture lire(std::vector<char> &copie, int n) {
    lecture l{-1, std::vector<vecteur>(std::size_t(n), vecteur(TEMOIN, TEMOIN, TEMOIN, COULEUR))};
    FILE *f = flux_de(copie.data(), copie.size());
    if (f == nullptr)
        return l;
    l.resultat = lire_points(f, l.points.data(), n);
    std::fclose(f);
    return l;
}

std::string faute(int n, const std::string &quoi) {
    return "reading " + std::to_string(n) + " points: " + quoi;
}

} // namespace

std::string defaut_de_lecture(const std::uint8_t *octets, std::size_t taille) {
    // The two models' sizes, every point of a cloud, and small sizes that short inputs complete.
    const int tailles[] = {1, 3, 883, 1065, 1200};
    std::vector<lecture> lectures;
    for (int n : tailles) {
        std::vector<char> copie(octets, octets + taille);
        lecture l = lire(copie, n);
        if (l.resultat < 0 || l.resultat > n)
            return faute(n, "result " + std::to_string(l.resultat) + " out of 0.." +
                                std::to_string(n));
        int lus = l.resultat == 0 ? n : l.resultat - 1;
        for (int i = 0; i < lus; i++) {
            if (!fini(l.points[i]))
                return faute(n, "point " + std::to_string(i) + " set but not finite");
            if (l.points[i].get_color() != COULEUR)
                return faute(n, "point " + std::to_string(i) + " changed colour");
        }
        for (int i = lus; i < n; i++)
            if (!intact(l.points[i]))
                return faute(n, "point " + std::to_string(i) + " changed after triple " +
                                    std::to_string(l.resultat) + " was reported unreadable");
        lectures.push_back(std::move(l));
    }

    // Reading stops after n triples, so a shorter read is the start of a longer one.
    for (std::size_t a = 0; a + 1 < lectures.size(); a++) {
        const lecture &court = lectures[a], &long_ = lectures[a + 1];
        int n = tailles[a];
        int attendu = long_.resultat == 0 || long_.resultat > n ? 0 : long_.resultat;
        if (court.resultat != attendu)
            return faute(n, "result " + std::to_string(court.resultat) + " where reading " +
                                std::to_string(tailles[a + 1]) + " points gives " +
                                std::to_string(long_.resultat));
        for (int i = 0; i < n; i++)
            if (!memes_points(court.points[i], long_.points[i]))
                return faute(n, "point " + std::to_string(i) + " differs from a longer read");
    }
    return "";
}
