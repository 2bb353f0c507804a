#include "monotone.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <set>
#include <utility>

namespace {

using triangle_plan = std::array<std::size_t, 3>;

double tour(const point_plan &p, const point_plan &q, const point_plan &r) {
    return (q.a - p.a) * (r.b - p.b) - (q.b - p.b) * (r.a - p.a);
}

// The sweep's order: higher first, then from left to right, so that a horizontal edge is met
// as if it leaned a little.
bool avant(const point_plan &u, const point_plan &v) {
    return u.b > v.b || (u.b == v.b && u.a < v.a);
}

enum class sorte { depart, fin, separation, fusion, reguliere };

// s + e = a + b exactly, s the rounded sum.
void somme_exacte(double a, double b, double &s, double &e) {
    s = a + b;
    const double bv = s - a, av = s - bv;
    e = (a - av) + (b - bv);
}

// The sign of a * d - b * c, exact: each product as its rounded value and its error (fma gives
// the error exactly, and rounds correctly in every C library), the four terms summed into an
// expansion whose largest non-zero term has the sign of the whole. The operands are at most 1
// in magnitude, so that no product overflows.
int signe_de_difference(double a, double d, double b, double c) {
    const double p = a * d, ep = std::fma(a, d, -p);
    const double q = -(b * c), eq = -std::fma(b, c, q);
    double i, x0, x1, x2, x3, j, k;
    somme_exacte(ep, eq, i, x0);
    somme_exacte(p, i, j, k);
    somme_exacte(k, q, i, x1);
    somme_exacte(j, i, x3, x2);
    for (double x : {x3, x2, x1, x0})
        if (x != 0)
            return x > 0 ? 1 : -1;
    return 0;
}

// A direction around a corner, ordered as its angle from the x axis in (-pi, pi] is, without
// computing the angle: an angle's last bit depends on the C library's atan2, and the order of
// two edges close in direction would with it. The direction is scaled by a power of two (which
// keeps it exact) to at most 1, then compared by its half-plane and the sign of a cross product.
struct direction {
    double x, y;
    // The angle's range, as atan2 gives it with signed zeros: 0 for -pi, 1 below the axis,
    // 2 for 0 (along +x, or no direction), 3 above, 4 for pi.
    int demi;

    direction(double dx, double dy) {
        int e = 0;
        std::frexp(std::max(std::fabs(dx), std::fabs(dy)), &e);
        x = std::ldexp(dx, -e);
        y = std::ldexp(dy, -e);
        const bool arriere = x < 0 || (x == 0 && std::signbit(x));
        demi = y < 0 ? 1 : y > 0 ? 3 : !arriere ? 2 : std::signbit(y) ? 0 : 4;
    }
    // Whether this direction comes before `d` turning counter-clockwise from just above -pi.
    bool avant(const direction &d) const {
        if (demi != d.demi)
            return demi < d.demi;
        return (demi == 1 || demi == 3) && signe_de_difference(x, d.y, y, d.x) > 0;
    }
};

// The sweep: edge i runs from corner i to corner i + 1, the interior on its left. The edges the
// sweep line crosses with the interior on their right (those going down) are kept from left to
// right, each with its helper, the lowest corner above the line that sees it.
class balayage {
  public:
    explicit balayage(const std::vector<point_plan> &q)
        : q(q), n(q.size()), ordre_aretes(comparaison{this}), aide(n), place(n), dedans(n, false),
          sortes(n) {}

    bool diagonales(std::vector<std::pair<std::size_t, std::size_t>> &d) {
        std::vector<std::size_t> ordre(n);
        std::iota(ordre.begin(), ordre.end(), std::size_t(0));
        std::sort(ordre.begin(), ordre.end(), [this](std::size_t i, std::size_t j) {
            return avant(q[i], q[j]) || (!avant(q[j], q[i]) && i < j);
        });
        for (std::size_t i = 0; i < n; ++i)
            sortes[i] = sorte_de(i);
        for (std::size_t v : ordre) {
            ligne = q[v].b;
            if (!traiter(v, d))
                return false;
        }
        return true;
    }

  private:
    struct comparaison {
        const balayage *b;
        bool operator()(std::size_t e, std::size_t f) const {
            double x = b->abscisse(e), y = b->abscisse(f);
            return x < y || (x == y && e < f);
        }
    };

    // Where edge e crosses the sweep line; the probe n stands for the corner being handled.
    double abscisse(std::size_t e) const {
        if (e == n)
            return sonde;
        const point_plan &u = q[e], &w = q[(e + 1) % n];
        if (u.b == w.b)
            return std::min(u.a, w.a);
        const point_plan &haut = u.b > w.b ? u : w, &bas = u.b > w.b ? w : u;
        double t = std::clamp((ligne - bas.b) / (haut.b - bas.b), 0.0, 1.0);
        return bas.a + t * (haut.a - bas.a);
    }

    sorte sorte_de(std::size_t i) const {
        const std::size_t p = (i + n - 1) % n, s = (i + 1) % n;
        const bool p_dessous = avant(q[i], q[p]), s_dessous = avant(q[i], q[s]);
        const bool saillant = tour(q[p], q[i], q[s]) > 0;
        if (p_dessous && s_dessous)
            return saillant ? sorte::depart : sorte::separation;
        if (!p_dessous && !s_dessous)
            return saillant ? sorte::fin : sorte::fusion;
        return sorte::reguliere;
    }

    void inserer(std::size_t e, std::size_t helper) {
        place[e] = ordre_aretes.insert(e).first;
        dedans[e] = true;
        aide[e] = helper;
    }

    bool retirer(std::size_t e) {
        if (!dedans[e])
            return false;
        ordre_aretes.erase(place[e]);
        dedans[e] = false;
        return true;
    }

    // The edge just left of corner v, or n when there is none.
    std::size_t a_gauche(std::size_t v) {
        sonde = q[v].a;
        auto it = ordre_aretes.lower_bound(n);
        if (it == ordre_aretes.begin())
            return n;
        return *std::prev(it);
    }

    bool traiter(std::size_t v, std::vector<std::pair<std::size_t, std::size_t>> &d) {
        const std::size_t precedente = (v + n - 1) % n;
        auto finir_precedente = [&] {
            if (!dedans[precedente])
                return false;
            if (sortes[aide[precedente]] == sorte::fusion)
                d.push_back({v, aide[precedente]});
            return retirer(precedente);
        };
        auto voir_a_gauche = [&](bool relier_toujours) {
            std::size_t e = a_gauche(v);
            if (e == n)
                return false;
            if (relier_toujours || sortes[aide[e]] == sorte::fusion)
                d.push_back({v, aide[e]});
            aide[e] = v;
            return true;
        };
        switch (sortes[v]) {
        case sorte::depart:
            inserer(v, v);
            return true;
        case sorte::fin:
            return finir_precedente();
        case sorte::separation:
            if (!voir_a_gauche(true))
                return false;
            inserer(v, v);
            return true;
        case sorte::fusion:
            return finir_precedente() && voir_a_gauche(false);
        case sorte::reguliere:
        default:
            // Going down at v, the interior lies to its right.
            if (avant(q[precedente], q[v])) {
                if (!finir_precedente())
                    return false;
                inserer(v, v);
                return true;
            }
            return voir_a_gauche(false);
        }
    }

    const std::vector<point_plan> &q;
    const std::size_t n;
    double ligne = 0, sonde = 0;
    std::set<std::size_t, comparaison> ordre_aretes;
    std::vector<std::size_t> aide;
    std::vector<std::set<std::size_t, comparaison>::iterator> place;
    std::vector<bool> dedans;
    std::vector<sorte> sortes;
};

// The pieces that the polygon's edges and the diagonals bound, each counter-clockwise: every
// corner's edges sorted by angle, each face followed by turning as far right as it can.
bool morceaux(const std::vector<point_plan> &q,
              const std::vector<std::pair<std::size_t, std::size_t>> &diagonales,
              std::vector<std::vector<std::size_t>> &resultat) {
    const std::size_t n = q.size();
    struct demi_arete {
        std::size_t origine, cible, jumelle;
        bool interieure, vue;
        direction sens;
    };
    std::vector<demi_arete> aretes;
    aretes.reserve(2 * (n + diagonales.size()));
    // Twin half-edges; the one beyond a polygon's edge lies outside and bounds no piece.
    auto ajouter = [&](std::size_t u, std::size_t w, bool retour_interieur) {
        std::size_t k = aretes.size();
        aretes.push_back({u, w, k + 1, true, false, {q[w].a - q[u].a, q[w].b - q[u].b}});
        aretes.push_back({w, u, k, retour_interieur, false, {q[u].a - q[w].a, q[u].b - q[w].b}});
    };
    for (std::size_t i = 0; i < n; ++i)
        ajouter(i, (i + 1) % n, false);
    for (const auto &[u, w] : diagonales)
        ajouter(u, w, true);
    std::vector<std::vector<std::size_t>> autour(n);
    for (std::size_t k = 0; k < aretes.size(); ++k)
        autour[aretes[k].origine].push_back(k);
    std::vector<std::size_t> rang(aretes.size());
    for (std::vector<std::size_t> &liste : autour) {
        // Two edges of one direction (a degenerate polygon) in the order they were made.
        std::sort(liste.begin(), liste.end(), [&](std::size_t x, std::size_t y) {
            const direction &u = aretes[x].sens, &v = aretes[y].sens;
            return u.avant(v) || (!v.avant(u) && x < y);
        });
        for (std::size_t r = 0; r < liste.size(); ++r)
            rang[liste[r]] = r;
    }
    for (std::size_t depart = 0; depart < aretes.size(); ++depart) {
        if (!aretes[depart].interieure || aretes[depart].vue)
            continue;
        std::vector<std::size_t> coins;
        std::size_t h = depart;
        do {
            if (!aretes[h].interieure || aretes[h].vue || coins.size() > n)
                return false;
            aretes[h].vue = true;
            coins.push_back(aretes[h].origine);
            const std::vector<std::size_t> &liste = autour[aretes[h].cible];
            std::size_t r = rang[aretes[h].jumelle];
            h = liste[(r + liste.size() - 1) % liste.size()];
        } while (h != depart);
        resultat.push_back(std::move(coins));
    }
    return true;
}

// A y-monotone piece cut along its two chains, merged from top to bottom.
bool trianguler_morceau(const std::vector<point_plan> &q, const std::vector<std::size_t> &m,
                        std::vector<triangle_plan> &triangles) {
    const std::size_t k = m.size();
    if (k < 3)
        return false;
    auto plus_haut = [&](std::size_t i, std::size_t j) { return avant(q[m[i]], q[m[j]]); };
    std::size_t sommet = 0, fond = 0;
    for (std::size_t i = 1; i < k; ++i) {
        if (plus_haut(i, sommet))
            sommet = i;
        if (plus_haut(fond, i))
            fond = i;
    }
    // Counter-clockwise from the top, the left chain goes down to the bottom; the right one
    // comes back up. Each must go one way, or the piece is not monotone.
    std::vector<std::size_t> gauche, droite;
    for (std::size_t i = (sommet + 1) % k; i != fond; i = (i + 1) % k)
        gauche.push_back(i);
    for (std::size_t i = (fond + 1) % k; i != sommet; i = (i + 1) % k)
        droite.push_back(i);
    std::reverse(droite.begin(), droite.end());
    for (const std::vector<std::size_t> *chaine : {&gauche, &droite})
        for (std::size_t i = 1; i < chaine->size(); ++i)
            if (!plus_haut((*chaine)[i - 1], (*chaine)[i]))
                return false;
    std::vector<std::size_t> u{sommet};
    std::vector<bool> a_gauche(k, true);
    for (std::size_t i : droite)
        a_gauche[i] = false;
    std::merge(gauche.begin(), gauche.end(), droite.begin(), droite.end(), std::back_inserter(u),
               plus_haut);
    u.push_back(fond);

    auto coin = [&](std::size_t i) { return q[m[i]]; };
    auto emettre = [&](std::size_t x, std::size_t y, std::size_t z) {
        triangles.push_back({m[x], m[y], m[z]});
    };
    // The triangles from v to each pair of the stack, v on the chain other than the stack's.
    auto eventail = [&](const std::vector<std::size_t> &pile, std::size_t v, bool v_a_droite) {
        for (std::size_t t = 0; t + 1 < pile.size(); ++t)
            if (v_a_droite)
                emettre(pile[t], pile[t + 1], v);
            else
                emettre(pile[t + 1], pile[t], v);
    };
    std::vector<std::size_t> pile{u[0], u[1]};
    for (std::size_t j = 2; j + 1 < k; ++j) {
        const std::size_t v = u[j];
        if (a_gauche[v] != a_gauche[pile.back()]) {
            eventail(pile, v, !a_gauche[v]);
            pile = {u[j - 1], v};
            continue;
        }
        std::size_t dernier = pile.back();
        pile.pop_back();
        while (!pile.empty()) {
            const std::size_t s = pile.back();
            const bool voit = a_gauche[v] ? tour(coin(s), coin(dernier), coin(v)) > 0
                                          : tour(coin(v), coin(dernier), coin(s)) > 0;
            if (!voit)
                break;
            if (a_gauche[v])
                emettre(s, dernier, v);
            else
                emettre(v, dernier, s);
            dernier = s;
            pile.pop_back();
        }
        pile.push_back(dernier);
        pile.push_back(v);
    }
    eventail(pile, u[k - 1], a_gauche[pile.back()]);
    return true;
}

} // namespace

bool trianguler_monotone(const std::vector<point_plan> &coins,
                         std::vector<std::array<std::size_t, 3>> &triangles) {
    const std::size_t n = coins.size();
    if (n < 3)
        return false;
    std::vector<std::pair<std::size_t, std::size_t>> diagonales;
    std::vector<std::vector<std::size_t>> pieces;
    if (!balayage(coins).diagonales(diagonales) || !morceaux(coins, diagonales, pieces))
        return false;
    std::vector<triangle_plan> trouves;
    trouves.reserve(n - 2);
    for (const std::vector<std::size_t> &m : pieces)
        if (!trianguler_morceau(coins, m, trouves))
            return false;
    // A simple polygon has n - 2 triangles, none turned clockwise, adding up to its area.
    if (trouves.size() != n - 2)
        return false;
    double aire = 0, somme = 0, absolue = 0;
    for (std::size_t i = 0; i < n; ++i)
        aire += tour(coins[0], coins[i], coins[(i + 1) % n]);
    for (const triangle_plan &t : trouves) {
        double s = tour(coins[t[0]], coins[t[1]], coins[t[2]]);
        somme += s;
        absolue += std::fabs(s);
    }
    const double tolerance = 1e-9 * absolue;
    for (const triangle_plan &t : trouves)
        if (tour(coins[t[0]], coins[t[1]], coins[t[2]]) < -tolerance)
            return false;
    if (!(std::fabs(somme - aire) <= tolerance) || !(std::fabs(absolue - aire) <= tolerance))
        return false;
    triangles.insert(triangles.end(), trouves.begin(), trouves.end());
    return true;
}
