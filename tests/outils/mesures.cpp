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

namespace {

double aire_polygone(const std::vector<sommet> &p) {
    double n[3] = {0, 0, 0};
    for (std::size_t i = 1; i + 1 < p.size(); ++i) {
        double u[3], v[3];
        for (int k = 0; k < 3; ++k) {
            u[k] = p[i][k] - p[0][k];
            v[k] = p[i + 1][k] - p[0][k];
        }
        n[0] += u[1] * v[2] - u[2] * v[1];
        n[1] += u[2] * v[0] - u[0] * v[2];
        n[2] += u[0] * v[1] - u[1] * v[0];
    }
    return 0.5 * std::hypot(n[0], n[1], n[2]);
}

// The part of a convex polygon on the side coordinate `axe` >= v (sens > 0) or <= v.
std::vector<sommet> couper(const std::vector<sommet> &p, int axe, double v, double sens) {
    std::vector<sommet> r;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const sommet &a = p[i], &b = p[(i + 1) % p.size()];
        double da = sens * (a[axe] - v), db = sens * (b[axe] - v);
        if (da >= 0)
            r.push_back(a);
        if ((da >= 0) != (db >= 0)) {
            double t = da / (da - db);
            r.push_back(
                {a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]), a[2] + t * (b[2] - a[2])});
        }
    }
    return r;
}

// A flat mesh (a plane, a single sheet) has no extent along one axis: one region there.
int region(double v, double bas, double haut) {
    if (!(haut > bas))
        return 0;
    return std::clamp(int(std::floor(4 * (v - bas) / (haut - bas))), 0, 3);
}

} // namespace

ecart_aire repartition_par_region(const std::vector<sommet> &points, const maillage &m,
                                  double part_minimale, bool meme_repere) {
    etendue e = boite_englobante(m.sommets);
    std::vector<double> aire(64, 0);
    double totale = 0;
    for (const face &f : m.faces) {
        std::vector<sommet> t = {m.sommets[std::size_t(f[0])], m.sommets[std::size_t(f[1])],
                                 m.sommets[std::size_t(f[2])]};
        etendue b = boite_englobante(t);
        int de[3], a[3];
        for (int k = 0; k < 3; ++k) {
            de[k] = region(b.bas[k], e.bas[k], e.haut[k]);
            a[k] = region(b.haut[k], e.bas[k], e.haut[k]);
        }
        for (int i = de[0]; i <= a[0]; ++i)
            for (int j = de[1]; j <= a[1]; ++j)
                for (int k = de[2]; k <= a[2]; ++k) {
                    std::vector<sommet> p = t;
                    int c[3] = {i, j, k};
                    for (int x = 0; x < 3 && !p.empty(); ++x) {
                        double pas = (e.haut[x] - e.bas[x]) / 4;
                        if (c[x] > 0)
                            p = couper(p, x, e.bas[x] + c[x] * pas, 1);
                        if (c[x] < 3 && !p.empty())
                            p = couper(p, x, e.bas[x] + (c[x] + 1) * pas, -1);
                    }
                    double s = p.size() >= 3 ? aire_polygone(p) : 0;
                    aire[std::size_t(16 * i + 4 * j + k)] += s;
                    totale += s;
                }
    }
    etendue ep = meme_repere ? e : boite_englobante(points);
    std::vector<int> compte(64, 0);
    for (const sommet &p : points)
        ++compte[std::size_t(16 * region(p[0], ep.bas[0], ep.haut[0]) +
                             4 * region(p[1], ep.bas[1], ep.haut[1]) +
                             region(p[2], ep.bas[2], ep.haut[2]))];
    ecart_aire r{std::numeric_limits<double>::infinity(), 0, 0};
    for (std::size_t c = 0; c < 64; ++c) {
        double part = aire[c] / totale;
        if (part < part_minimale)
            continue;
        double rapport = (compte[c] / double(points.size())) / part;
        r.plus_bas = std::min(r.plus_bas, rapport);
        r.plus_haut = std::max(r.plus_haut, rapport);
        ++r.regions;
    }
    return r;
}
