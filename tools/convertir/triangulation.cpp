#include "triangulation.h"

#include "monotone.h"

#include <array>
#include <cmath>

namespace {

using plan = point_plan;

double tour(const plan &p, const plan &q, const plan &r) {
    return (q.a - p.a) * (r.b - p.b) - (q.b - p.b) * (r.a - p.a);
}

// Inside the triangle p q r (counter-clockwise) or on its edges.
bool dedans(const plan &x, const plan &p, const plan &q, const plan &r) {
    return tour(p, q, x) >= 0 && tour(q, r, x) >= 0 && tour(r, p, x) >= 0;
}

void eventail(const std::uint32_t *indices, const std::vector<std::size_t> &ordre,
              std::vector<triangle> &faces) {
    for (std::size_t k = 1; k + 1 < ordre.size(); ++k)
        faces.push_back({indices[ordre[0]], indices[ordre[k]], indices[ordre[k + 1]]});
}

} // namespace

void trianguler(const std::vector<point> &sommets, const std::uint32_t *indices, std::size_t n,
                std::vector<triangle> &faces) {
    if (n < 3)
        return;
    if (n == 3) {
        faces.push_back({indices[0], indices[1], indices[2]});
        return;
    }
    // Newell's normal, from coordinates relative to the first corner so that a face far from
    // the origin keeps its precision.
    const point &o = sommets[indices[0]];
    std::vector<point> r(n);
    for (std::size_t i = 0; i < n; ++i) {
        const point &s = sommets[indices[i]];
        r[i] = {s.x - o.x, s.y - o.y, s.z - o.z};
    }
    double normale[3] = {0, 0, 0};
    for (std::size_t i = 0; i < n; ++i) {
        const point &p = r[i], &q = r[(i + 1) % n];
        normale[0] += (p.y - q.y) * (p.z + q.z);
        normale[1] += (p.z - q.z) * (p.x + q.x);
        normale[2] += (p.x - q.x) * (p.y + q.y);
    }
    std::vector<std::size_t> ordre(n);
    for (std::size_t i = 0; i < n; ++i)
        ordre[i] = i;
    // The projection on the plane of the two axes other than the normal's largest component,
    // turned so that the polygon runs counter-clockwise in it.
    int axe = 0;
    for (int k = 1; k < 3; ++k)
        if (std::fabs(normale[k]) > std::fabs(normale[axe]))
            axe = k;
    if (!(std::fabs(normale[axe]) > 0) || !std::isfinite(normale[axe])) {
        eventail(indices, ordre, faces); // no area: any cut is as good
        return;
    }
    auto composante = [](const point &p, int k) { return k == 0 ? p.x : k == 1 ? p.y : p.z; };
    std::vector<plan> q(n);
    for (std::size_t i = 0; i < n; ++i) {
        double a = composante(r[i], (axe + 1) % 3), b = composante(r[i], (axe + 2) % 3);
        q[i] = normale[axe] > 0 ? plan{a, b} : plan{b, a};
    }
    bool convexe = true;
    for (std::size_t i = 0; i < n && convexe; ++i)
        convexe = tour(q[(i + n - 1) % n], q[i], q[(i + 1) % n]) >= 0;
    if (convexe) {
        eventail(indices, ordre, faces);
        return;
    }
    std::vector<std::array<std::size_t, 3>> triangles;
    if (trianguler_monotone(q, triangles)) {
        for (const std::array<std::size_t, 3> &t : triangles)
            faces.push_back({indices[t[0]], indices[t[1]], indices[t[2]]});
        return;
    }

    std::vector<std::size_t> avant(n), apres(n);
    for (std::size_t i = 0; i < n; ++i) {
        avant[i] = (i + n - 1) % n;
        apres[i] = (i + 1) % n;
    }
    std::size_t reste = n, v = 0, essais = 0;
    // The polygon crosses or touches itself: no cut can keep inside an outline that has no
    // inside. Ear clipping cuts what it can, within steps (corners tried, corners tested inside
    // a candidate ear) linear in its size, so that no file can make the cut take long; the rest
    // is finished as a fan.
    std::size_t budget = 64 * n + 4096;
    while (reste > 3 && budget > 0) {
        --budget;
        std::size_t p = avant[v], s = apres[v];
        bool oreille = tour(q[p], q[v], q[s]) > 0;
        for (std::size_t w = apres[s]; oreille && w != p; w = apres[w]) {
            if (budget == 0)
                break;
            --budget;
            // Only a reflex corner can lie inside an ear of a simple polygon.
            if (tour(q[avant[w]], q[w], q[apres[w]]) <= 0 && dedans(q[w], q[p], q[v], q[s]))
                oreille = false;
        }
        if (budget == 0)
            break;
        // A full turn without an ear: the polygon crosses itself or is flat; cut anyway.
        if (oreille || essais >= reste) {
            faces.push_back({indices[p], indices[v], indices[s]});
            apres[p] = s;
            avant[s] = p;
            --reste;
            v = s;
            essais = 0;
        } else {
            v = s;
            ++essais;
        }
    }
    std::vector<std::size_t> restants;
    for (std::size_t k = 0, w = v; k < reste; ++k, w = apres[w])
        restants.push_back(w);
    eventail(indices, restants, faces);
}
