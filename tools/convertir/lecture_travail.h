#pragma once
// The reading of a file and the work on the object read, as one step that ends in the points
// kept or in the one reason the converter prints after the file's name: the same step whatever
// runs it (the converter's reading child, the web page's worker).
#include "geometrie.h"
#include "progression.h"

#include <functional>
#include <string>
#include <vector>

// The points the work made of the object, how many points without a return (NaN) the reading
// dropped, and where the points' zero lies in the source.
struct points_lus {
    std::vector<point> points;
    std::size_t sans_mesure = 0;
    point origine{0, 0, 0};
};

using travail_sur_objet = std::function<std::vector<point>(objet_lu &)>;

// lire_objet(chemin, avance), then `travail` on the object. Throws erreur_conversion with the
// reason, cut to a line a person can read: the reading's or the work's own (the latter with the
// count of points without a return, which tells why so few were left), "illisible (...)" for
// any other exception. std::bad_alloc goes through as it is: each caller words it.
points_lus lire_puis_travailler(const std::string &chemin, const suivi &avance,
                                const travail_sur_objet &travail);

// What the user is told of the points without a return that the reading dropped.
std::string points_sans_mesure(std::size_t n);

// A reason is one line for a person to read: one that quotes a huge piece of the file (a whole
// data URI) is cut, on a character's boundary, its closing parenthesis kept.
std::string abrege(std::string message);
