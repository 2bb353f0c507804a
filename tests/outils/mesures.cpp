#include "mesures.h"

#include <algorithm>
#include <cmath>
#include <limits>

etendue boite_englobante(const std::vector<sommet> &points) {
    etendue e{points.at(0), points.at(0)};
    for (const sommet &p : points)
        for (int k = 0; k < 3; ++k) {
            e.bas[k] = std::min(e.bas[k], p[k]);
            e.haut[k] = std::max(e.haut[k], p[k]);
        }
    return e;
}

double plus_grand_cote(const std::vector<sommet> &points) {
    etendue e = boite_englobante(points);
    return std::max({e.haut[0] - e.bas[0], e.haut[1] - e.bas[1], e.haut[2] - e.bas[2]});
}

std::vector<double> plus_proches_voisins(const std::vector<sommet> &points) {
    std::vector<double> d(points.size(), std::numeric_limits<double>::infinity());
    for (std::size_t i = 0; i < points.size(); ++i)
        for (std::size_t j = i + 1; j < points.size(); ++j) {
            double e = std::hypot(points[i][0] - points[j][0], points[i][1] - points[j][1],
                                  points[i][2] - points[j][2]);
            d[i] = std::min(d[i], e);
            d[j] = std::min(d[j], e);
        }
    return d;
}

double moyenne(const std::vector<double> &v) {
    double s = 0;
    for (double x : v)
        s += x;
    return s / double(v.size());
}

double minimum(const std::vector<double> &v) {
    return *std::min_element(v.begin(), v.end());
}
