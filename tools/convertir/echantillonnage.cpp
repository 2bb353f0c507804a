#include "echantillonnage.h"

#include "erreur.h"
#include "fils.h"
#include "generateur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <unordered_map>

namespace {

const std::uint64_t graine = 20240607;

double distance2(const point &a, const point &b) {
    double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

double aire(const point &a, const point &b, const point &c) {
    double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
    double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
    double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    return 0.5 * std::sqrt(nx * nx + ny * ny + nz * nz);
}

void boite(const std::vector<point> &points, point &bas, point &haut) {
    bas = haut = points[0];
    for (const point &p : points) {
        bas = {std::min(bas.x, p.x), std::min(bas.y, p.y), std::min(bas.z, p.z)};
        haut = {std::max(haut.x, p.x), std::max(haut.y, p.y), std::max(haut.z, p.z)};
    }
}

void signaler(const suivi &avance, double fraction) {
    if (avance)
        avance(fraction);
}

// A voxel's representative: the point nearest its centre, the first one on a tie, so that the
// order in which the threads see the points changes nothing.
struct representant {
    double d;
    std::size_t i;
    bool avant(const representant &r) const { return d < r.d || (d == r.d && i < r.i); }
};
// A voxel by its three cell numbers along the axes, each of 64 bits: however small the side, no
// two voxels share a key (a key packing them into fewer bits would fold distant cells into one).
struct cle_voxel {
    std::uint64_t x, y, z;
    bool operator==(const cle_voxel &c) const { return x == c.x && y == c.y && z == c.z; }
};
struct hachage_voxel {
    std::size_t operator()(const cle_voxel &c) const {
        std::uint64_t h = c.x * 0x9e3779b97f4a7c15ull;
        h ^= (h >> 29) ^ c.y * 0xbf58476d1ce4e5b9ull;
        h ^= (h >> 31) ^ c.z * 0x94d049bb133111ebull;
        return std::size_t(h ^ (h >> 32));
    }
};
using table_voxels = std::unordered_map<cle_voxel, representant, hachage_voxel>;

const std::uint64_t cases_par_axe = 1u << 21;

// The surface sampling: candidates drawn per point kept, and points per patch of equal area.
const std::size_t candidats_par_point = 16, points_par_part = 2;
const int passes_d_ecartement = 3;

// The position along a Hilbert curve of the cell (x, y, z) of a 2^21 grid (Skilling's
// transposition): cells close along the curve are close in space.
std::uint64_t cle_hilbert(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    std::uint32_t c[3] = {x, y, z};
    const std::uint32_t haut = 1u << 20;
    for (std::uint32_t q = haut; q > 1; q >>= 1) {
        std::uint32_t p = q - 1;
        for (int i = 0; i < 3; ++i)
            if (c[i] & q) {
                c[0] ^= p;
            } else {
                std::uint32_t t = (c[0] ^ c[i]) & p;
                c[0] ^= t;
                c[i] ^= t;
            }
    }
    for (int i = 1; i < 3; ++i)
        c[i] ^= c[i - 1];
    std::uint32_t t = 0;
    for (std::uint32_t q = haut; q > 1; q >>= 1)
        if (c[2] & q)
            t ^= q - 1;
    std::uint64_t cle = 0;
    for (int bit = 20; bit >= 0; --bit)
        for (int i = 0; i < 3; ++i)
            cle = cle << 1 | (((c[i] ^ t) >> bit) & 1u);
    return cle;
}

// The cell along one axis; the side is never below 2^-56 of the box's extent, so that k fits.
std::uint64_t case_voxel(double v, double bas, double cote) {
    double k = std::floor((v - bas) / cote);
    return k < 0 ? 0 : k >= 0x1p63 ? std::uint64_t(1) << 63 : std::uint64_t(k);
}

// A voxel's three cell numbers packed into one word, 21 bits each: exact, no two cells share a
// key, as long as no cell number reaches 2^21 (the side is then at least 2^-21 of the box).
const std::uint64_t cellules_tassees = 1u << 21;

std::uint64_t tasser(std::uint64_t kx, std::uint64_t ky, std::uint64_t kz) {
    return kx << 42 | ky << 21 | kz;
}

bool tassable(point bas, point haut, double cote) {
    const double etendue = std::max({haut.x - bas.x, haut.y - bas.y, haut.z - bas.z});
    return std::floor(etendue / cote) < double(cellules_tassees - 1);
}

// A key's case among 2^(64 - decalage): the high bits of its product by 2^64 / phi, which every
// bit of the key stirs.
std::size_t case_de(std::uint64_t cle, int decalage) {
    return std::size_t((cle * 0x9e3779b97f4a7c15ull) >> decalage);
}

// Open addressing on packed keys: a voxel costs one probe in an array rather than a node of a
// hash map, which is what the grid spends its time on for millions of points.
class voxels_tasses {
  public:
    struct entree {
        std::uint64_t cle; // vide when free
        representant r;
    };
    static constexpr std::uint64_t vide = ~std::uint64_t(0);

    explicit voxels_tasses(std::size_t prevus = 1024) { dimensionner(prevus); }

    void garder(std::uint64_t cle, const representant &r) {
        entree *e = trouver(cle);
        if (e->cle == vide) {
            *e = {cle, r};
            if (++occupes * 2 > cases.size())
                dimensionner(cases.size());
        } else if (r.avant(e->r)) {
            e->r = r;
        }
    }
    const std::vector<entree> &toutes() const { return cases; }
    std::size_t taille() const { return occupes; }

  private:
    entree *trouver(std::uint64_t cle) {
        std::size_t masque = cases.size() - 1;
        for (std::size_t k = case_de(cle, decalage);; k = (k + 1) & masque)
            if (cases[k].cle == cle || cases[k].cle == vide)
                return &cases[k];
    }
    // At least twice `prevus` cases, a power of two; the entries already kept moved over.
    void dimensionner(std::size_t prevus) {
        std::size_t n = 1024;
        decalage = 54;
        while (n < 2 * prevus) {
            n *= 2;
            --decalage;
        }
        std::vector<entree> anciennes(n, entree{vide, {0, 0}});
        anciennes.swap(cases);
        for (const entree &e : anciennes)
            if (e.cle != vide)
                *trouver(e.cle) = e;
    }
    std::vector<entree> cases;
    std::size_t occupes = 0;
    int decalage = 54; // 64 - log2(cases.size())
};

template <class Garder>
void parcourir(const std::vector<point> &points, std::size_t debut, std::size_t fin, point bas,
               double cote, const suivi *avance, Garder garder) {
    for (std::size_t i = debut; i < fin; ++i) {
        const point &p = points[i];
        std::uint64_t kx = case_voxel(p.x, bas.x, cote), ky = case_voxel(p.y, bas.y, cote),
                      kz = case_voxel(p.z, bas.z, cote);
        point centre{bas.x + (double(kx) + 0.5) * cote, bas.y + (double(ky) + 0.5) * cote,
                     bas.z + (double(kz) + 0.5) * cote};
        garder(kx, ky, kz, representant{distance2(p, centre), i});
        if (avance && (i - debut) % 65536 == 0)
            signaler(*avance, double(i - debut) / double(fin - debut));
    }
}

// The grid's representatives on `fils` threads, each with a table of its own, merged into the
// first: a voxel keeps the same representative whichever thread saw it first.
template <class Table, class Garder, class Fusionner>
Table remplir_en_parallele(const std::vector<point> &points, point bas, double cote, unsigned fils,
                           const suivi &avance, Garder garder, Fusionner fusionner) {
    std::vector<Table> tables(fils);
    std::size_t part = (points.size() + fils - 1) / fils;
    en_parallele(fils, [&](unsigned f) {
        Table &t = tables[f];
        parcourir(points, std::min(points.size(), f * part),
                  std::min(points.size(), (f + 1) * part), bas, cote,
                  f == 0 && avance ? &avance : nullptr,
                  [&](std::uint64_t kx, std::uint64_t ky, std::uint64_t kz, const representant &r) {
                      garder(t, kx, ky, kz, r);
                  });
    });
    for (unsigned f = 1; f < fils; ++f)
        fusionner(tables[0], tables[f]);
    return std::move(tables[0]);
}

std::vector<std::size_t> grille(const std::vector<point> &points, point bas, point haut,
                                double cote, const suivi &avance) {
    const unsigned fils = points.size() < 200000 ? 1 : nombre_de_fils();
    std::vector<std::size_t> indices;
    if (tassable(bas, haut, cote)) {
        voxels_tasses t = remplir_en_parallele<voxels_tasses>(
            points, bas, cote, fils, avance,
            [](voxels_tasses &t, std::uint64_t kx, std::uint64_t ky, std::uint64_t kz,
               const representant &r) { t.garder(tasser(kx, ky, kz), r); },
            [](voxels_tasses &a, const voxels_tasses &b) {
                for (const voxels_tasses::entree &e : b.toutes())
                    if (e.cle != voxels_tasses::vide)
                        a.garder(e.cle, e.r);
            });
        indices.reserve(t.taille());
        for (const voxels_tasses::entree &e : t.toutes())
            if (e.cle != voxels_tasses::vide)
                indices.push_back(e.r.i);
    } else {
        table_voxels t = remplir_en_parallele<table_voxels>(
            points, bas, cote, fils, avance,
            [](table_voxels &t, std::uint64_t kx, std::uint64_t ky, std::uint64_t kz,
               const representant &r) {
                auto [place, nouveau] = t.try_emplace(cle_voxel{kx, ky, kz}, r);
                if (!nouveau && r.avant(place->second))
                    place->second = r;
            },
            [](table_voxels &a, const table_voxels &b) {
                for (const auto &[cle, r] : b) {
                    auto [place, nouveau] = a.try_emplace(cle, r);
                    if (!nouveau && r.avant(place->second))
                        place->second = r;
                }
            });
        indices.reserve(t.size());
        for (const auto &entree : t)
            indices.push_back(entree.second.i);
    }
    std::sort(indices.begin(), indices.end());
    signaler(avance, 1);
    return indices;
}

// Whether a sample lying in the box from `bas` occupies more than `plafond` voxels, for a side
// of at least a millionth of the box's diagonal: the keys pack, and a set of them counts, which
// stops as soon as the answer is known.
bool plus_de_voxels(const std::vector<point> &points, point bas, double cote, std::size_t plafond,
                    std::vector<std::uint64_t> &ensemble) {
    int decalage = 64;
    std::size_t taille = 1;
    while (taille < plafond + plafond / 2 + 2) { // filled to two thirds at most
        taille *= 2;
        --decalage;
    }
    ensemble.assign(taille, voxels_tasses::vide);
    const std::size_t masque = taille - 1;
    std::size_t n = 0;
    for (const point &p : points) {
        std::uint64_t cle = tasser(case_voxel(p.x, bas.x, cote), case_voxel(p.y, bas.y, cote),
                                   case_voxel(p.z, bas.z, cote));
        std::size_t k = case_de(cle, decalage);
        while (ensemble[k] != voxels_tasses::vide && ensemble[k] != cle)
            k = (k + 1) & masque;
        if (ensemble[k] == voxels_tasses::vide) {
            ensemble[k] = cle;
            if (++n > plafond)
                return true;
        }
    }
    return false;
}

std::vector<point> choisir(const std::vector<point> &points,
                           const std::vector<std::size_t> &indices) {
    std::vector<point> choisis;
    choisis.reserve(indices.size());
    for (std::size_t i : indices)
        choisis.push_back(points[i]);
    return choisis;
}

// How many points differ from one another, by sorting their indices.
std::size_t distincts(const std::vector<point> &points) {
    std::vector<std::uint32_t> ordre(points.size());
    for (std::size_t i = 0; i < ordre.size(); ++i)
        ordre[i] = std::uint32_t(i);
    auto avant = [&](std::uint32_t a, std::uint32_t b) {
        const point &p = points[a], &q = points[b];
        return p.x < q.x || (p.x == q.x && (p.y < q.y || (p.y == q.y && p.z < q.z)));
    };
    std::sort(ordre.begin(), ordre.end(), avant);
    std::size_t d = ordre.empty() ? 0 : 1;
    for (std::size_t i = 1; i < ordre.size(); ++i)
        d += avant(ordre[i - 1], ordre[i]);
    return d;
}

// The box holding all but the farthest 1 % of a fixed-step sample on each side of each axis:
// where the object is, whatever a few stray points say.
void boite_du_gros(const std::vector<point> &points, point &bas, point &haut) {
    const std::size_t m = std::min<std::size_t>(points.size(), 65536);
    std::vector<double> v(m);
    double *b[3] = {&bas.x, &bas.y, &bas.z}, *h[3] = {&haut.x, &haut.y, &haut.z};
    for (int a = 0; a < 3; ++a) {
        for (std::size_t i = 0; i < m; ++i) {
            const point &p = points[std::size_t(std::uint64_t(i) * points.size() / m)];
            v[i] = a == 0 ? p.x : a == 1 ? p.y : p.z;
        }
        // The two ranks alone, not the whole order: the same values as a sort's.
        const std::size_t rb = (m - 1) / 100, rh = m - 1 - (m - 1) / 100;
        std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(rb), v.end());
        *b[a] = v[rb];
        std::nth_element(v.begin() + std::ptrdiff_t(rb), v.begin() + std::ptrdiff_t(rh), v.end());
        *h[a] = v[rh];
    }
}

// A point farther from the rest than 100 times the rest's size would shrink the rest to a dot
// of the car (the scale is set by the whole extent): the conversion is refused, saying which
// points to take out, rather than writing a car of a few repeated points.
void refuser_points_isoles(const std::vector<point> &points) {
    if (points.size() < 100)
        return;
    point bas, haut;
    boite_du_gros(points, bas, haut);
    const double taille = std::max({haut.x - bas.x, haut.y - bas.y, haut.z - bas.z});
    if (!(taille > 0))
        return;
    const double loin = 100 * taille;
    std::size_t isoles = 0;
    for (const point &p : points)
        isoles += p.x < bas.x - loin || p.x > haut.x + loin || p.y < bas.y - loin ||
                  p.y > haut.y + loin || p.z < bas.z - loin || p.z > haut.z + loin;
    if (isoles == 1)
        throw erreur_conversion("1 point isolé, à plus de 100 fois la taille du reste de l'objet, "
                                "le réduirait à un point : ôtez-le de la source");
    if (isoles > 1)
        throw erreur_conversion(std::to_string(isoles) +
                                " points isolés, à plus de 100 fois la taille du reste de "
                                "l'objet, le réduiraient à un point : ôtez-les de la source");
}

// The farthest-point choice's two loops, built for the wider registers too where the processor
// has them: the same operations in the same order, so the same results, twice as many at once.
// The distances are finite or infinite, never NaN, and never -0: the comparison then is the
// processor's max instruction, which GCC uses only when told that no NaN nor -0 comes.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__ELF__)
#define OBJET3D_LARGES_REGISTRES                                                                   \
    __attribute__((target_clones("avx2", "default"),                                               \
                   optimize("no-signed-zeros", "finite-math-only")))
#else
#define OBJET3D_LARGES_REGISTRES
#endif

OBJET3D_LARGES_REGISTRES
double plus_grande(const double *d, std::size_t m) {
    double loin = d[0];
    for (std::size_t i = 1; i < m; ++i)
        loin = d[i] > loin ? d[i] : loin;
    return loin;
}

// Each distance brought down to the new point's, when nearer; gives the largest left.
OBJET3D_LARGES_REGISTRES
double rapprocher(const double *__restrict px, const double *__restrict py,
                  const double *__restrict pz, double *__restrict d, std::size_t m, point p) {
    double loin = 0;
    for (std::size_t i = 0; i < m; ++i) {
        double dx = px[i] - p.x, dy = py[i] - p.y, dz = pz[i] - p.z;
        double e = dx * dx + dy * dy + dz * dz;
        double r = e < d[i] ? e : d[i];
        d[i] = r;
        loin = r > loin ? r : loin;
    }
    return loin;
}

} // namespace

std::vector<point> echantillonner_surface(const std::vector<point> &sommets,
                                          const std::vector<triangle> &faces, std::size_t n,
                                          const suivi &avance) {
    std::vector<double> cumul(faces.size());
    double total = 0;
    for (std::size_t k = 0; k < faces.size(); ++k) {
        const triangle &t = faces[k];
        for (std::uint32_t s : {t.a, t.b, t.c})
            if (s >= sommets.size())
                throw erreur_conversion("la face " + std::to_string(k + 1) + " désigne le sommet " +
                                        std::to_string(s + 1) + ", qui n'existe pas");
        total += aire(sommets[t.a], sommets[t.b], sommets[t.c]);
        cumul[k] = total;
    }
    if (!(total > 0) || !std::isfinite(total))
        throw erreur_conversion("objet dégénéré : toutes ses faces ont une aire nulle");
    if (n == 0)
        return {};

    // Candidates by area, one in each of m equal stretches of the cumulated area: every face
    // gets its share to within one candidate.
    const std::size_t m = candidats_par_point * n;
    generateur g(graine);
    const double decalage[2] = {g.uniforme(), g.uniforme()};
    std::vector<point> candidats;
    candidats.reserve(m);
    for (std::size_t i = 0; i < m; ++i) {
        double u = (double(i) + g.uniforme()) / double(m) * total;
        std::size_t k =
            std::size_t(std::upper_bound(cumul.begin(), cumul.end(), u) - cumul.begin());
        const triangle &t = faces[std::min(k, faces.size() - 1)];
        const point &a = sommets[t.a], &b = sommets[t.b], &c = sommets[t.c];
        // Consecutive candidates, which share a face, take consecutive terms of a
        // low-discrepancy sequence (Roberts' R2, from a random start) rather than independent
        // draws: a large face is covered evenly, not in clumps. The root keeps the density even
        // over the whole triangle.
        double r1 = std::sqrt(decalage[0] + double(i) * 0.7548776662466927 -
                              std::floor(decalage[0] + double(i) * 0.7548776662466927)),
               r2 = decalage[1] + double(i) * 0.5698402909980532 -
                    std::floor(decalage[1] + double(i) * 0.5698402909980532);
        double wa = 1 - r1, wb = r1 * (1 - r2), wc = r1 * r2;
        candidats.push_back({wa * a.x + wb * b.x + wc * c.x, wa * a.y + wb * b.y + wc * c.y,
                             wa * a.z + wb * b.z + wc * c.z});
        if (i % 65536 == 0)
            signaler(avance, 0.2 * double(i) / double(m));
    }

    // The candidates in the order of a Hilbert curve through their box, cut into runs of equal
    // length: each run is a compact patch holding an equal share of the area, and gets an equal
    // share of the points. The farthest-point choice below spreads the points evenly but, on
    // its own, follows the space the surface fills rather than its area (a part tucked against
    // another, a crowded detail, gets too few); these quotas hold it to the area.
    point bas, haut;
    boite(candidats, bas, haut);
    const double pas = double(cases_par_axe - 1);
    auto cellule = [&](double v, double b, double h) {
        return h > b ? std::uint32_t(std::min(pas, std::floor((v - b) / (h - b) * pas))) : 0u;
    };
    std::vector<std::pair<std::uint64_t, std::uint32_t>> ordre(m);
    for (std::size_t i = 0; i < m; ++i) {
        const point &p = candidats[i];
        ordre[i] = {cle_hilbert(cellule(p.x, bas.x, haut.x), cellule(p.y, bas.y, haut.y),
                                cellule(p.z, bas.z, haut.z)),
                    std::uint32_t(i)};
    }
    std::sort(ordre.begin(), ordre.end());
    const std::size_t parts = std::max<std::size_t>(1, n / points_par_part);
    std::vector<std::uint32_t> part(m);
    std::vector<std::size_t> quota(parts);
    for (std::size_t k = 0; k < m; ++k)
        part[ordre[k].second] = std::uint32_t(std::uint64_t(k) * parts / m);
    for (std::size_t j = 0; j < parts; ++j)
        quota[j] = std::size_t((j + 1) * std::uint64_t(n) / parts - j * std::uint64_t(n) / parts);

    // Farthest-point choice among the candidates whose patch has room left.
    point milieu{(bas.x + haut.x) / 2, (bas.y + haut.y) / 2, (bas.z + haut.z) / 2};
    std::size_t premier = 0;
    for (std::size_t i = 1; i < m; ++i)
        if (distance2(candidats[i], milieu) > distance2(candidats[premier], milieu))
            premier = i;
    std::vector<std::size_t> choisis; // candidate numbers
    choisis.reserve(n);
    std::vector<double> d(m, std::numeric_limits<double>::infinity());
    for (std::size_t suivant = premier;;) {
        const point nouveau = candidats[suivant];
        choisis.push_back(suivant);
        --quota[part[suivant]];
        if (choisis.size() == n)
            break;
        double loin = -1;
        for (std::size_t i = 0; i < m; ++i) {
            d[i] = std::min(d[i], distance2(candidats[i], nouveau));
            if (quota[part[i]] > 0 && d[i] > loin) {
                loin = d[i];
                suivant = i;
            }
        }
        if (choisis.size() % 32 == 0)
            signaler(avance, 0.2 + 0.6 * double(choisis.size()) / double(n));
    }

    // The quotas force the last points of a patch in where room is short: each point then moves
    // to the candidate of its own patch farthest from the other points, in a few passes, which
    // widens the closest gaps and keeps every patch's count.
    std::vector<std::size_t> debut_part(parts + 1);
    for (std::size_t j = 0; j <= parts; ++j)
        debut_part[j] = (j * m + parts - 1) / parts; // the first k with k * parts / m >= j
    auto plus_proche = [&](const point &p, std::size_t sauf) {
        double r = std::numeric_limits<double>::infinity();
        for (std::size_t k = 0; k < n; ++k)
            if (k != sauf)
                r = std::min(r, distance2(p, candidats[choisis[k]]));
        return r;
    };
    std::vector<bool> pris(m, false);
    for (std::size_t c : choisis)
        pris[c] = true;
    for (int passe = 0; passe < passes_d_ecartement; ++passe) {
        for (std::size_t k = 0; k < n; ++k) {
            std::size_t j = part[choisis[k]];
            double meilleur = plus_proche(candidats[choisis[k]], k);
            for (std::size_t r = debut_part[j]; r < debut_part[j + 1]; ++r) {
                std::size_t i = ordre[r].second;
                if (pris[i])
                    continue;
                double e = plus_proche(candidats[i], k);
                if (e > meilleur) {
                    meilleur = e;
                    pris[choisis[k]] = false;
                    pris[i] = true;
                    choisis[k] = i;
                }
            }
        }
        signaler(avance, 0.8 + 0.2 * double(passe + 1) / passes_d_ecartement);
    }
    std::vector<point> points;
    points.reserve(n);
    for (std::size_t c : choisis)
        points.push_back(candidats[c]);
    signaler(avance, 1);
    return points;
}

std::vector<std::size_t> grille_voxels(const std::vector<point> &points, double cote,
                                       const suivi &avance) {
    if (points.empty())
        return {};
    point bas, haut;
    boite(points, bas, haut);
    return grille(points, bas, haut, cote, avance);
}

std::vector<point> plus_eloignes(const std::vector<point> &points, std::size_t n,
                                 const suivi &avance) {
    if (points.size() < n)
        throw erreur_conversion(std::to_string(points.size()) + " points seulement, il en faut " +
                                std::to_string(n) + " (aucun point n'est répété)");
    if (n == 0)
        return {};
    point bas, haut;
    boite(points, bas, haut);
    point milieu{(bas.x + haut.x) / 2, (bas.y + haut.y) / 2, (bas.z + haut.z) / 2};

    // The first one chosen is the farthest from the middle of the box: a point of the edge,
    // always the same.
    std::size_t premier = 0;
    for (std::size_t i = 1; i < points.size(); ++i)
        if (distance2(points[i], milieu) > distance2(points[premier], milieu))
            premier = i;

    // The coordinates apart, so that the loop below runs on whole registers: each round
    // brings every point's distance to the chosen ones down and finds the farthest.
    const std::size_t m = points.size();
    std::vector<double> xs(m), ys(m), zs(m), d(m);
    for (std::size_t i = 0; i < m; ++i) {
        xs[i] = points[i].x;
        ys[i] = points[i].y;
        zs[i] = points[i].z;
        d[i] = distance2(points[i], points[premier]);
    }
    std::vector<point> choisis{points[premier]};
    choisis.reserve(n);
    double loin_d = plus_grande(d.data(), m);
    while (choisis.size() < n) {
        // The farthest, the first of them on a tie.
        std::size_t loin = 0;
        while (d[loin] != loin_d)
            ++loin;
        if (loin_d == 0)
            throw erreur_conversion(std::to_string(choisis.size()) +
                                    " points distincts seulement, il en faut " + std::to_string(n) +
                                    " (aucun point n'est répété)");
        const point nouveau = points[loin];
        choisis.push_back(nouveau);
        loin_d = rapprocher(xs.data(), ys.data(), zs.data(), d.data(), m, nouveau);
        if (choisis.size() % 32 == 0)
            signaler(avance, double(choisis.size()) / double(n));
    }
    signaler(avance, 1);
    return choisis;
}

std::vector<point> reduire_nuage(const std::vector<point> &points, std::size_t n,
                                 const suivi &avance) {
    refuser_points_isoles(points);
    // Enough voxels for the farthest-point choice to have a choice, few enough to stay fast.
    const std::size_t voulus = 16 * n;
    if (points.size() <= 2 * voulus)
        return plus_eloignes(points, n, avance);

    point bas, haut;
    boite(points, bas, haut);
    double diagonale = std::sqrt(distance2(bas, haut));
    if (!(diagonale > 0))
        return plus_eloignes(points, n, avance);

    // The voxels' side is set on a fixed-step sample of the cloud, by bisection on a log scale:
    // the number of occupied voxels falls as the side grows.
    const std::size_t taille_extrait = 65536;
    std::vector<point> extrait(taille_extrait);
    for (std::size_t i = 0; i < taille_extrait; ++i)
        extrait[i] = points[std::size_t(std::uint64_t(i) * points.size() / taille_extrait)];
    double petit = diagonale * 1e-6, grand = diagonale;
    std::vector<std::uint64_t> ensemble;
    for (int k = 0; k < 14; ++k) {
        double cote = std::sqrt(petit * grand);
        if (plus_de_voxels(extrait, bas, cote, voulus, ensemble))
            petit = cote;
        else
            grand = cote;
    }

    // Too few voxels: refused with the true count when the cloud has too few distinct points;
    // else the side shrinks, by halves then faster, until the voxels part enough of them.
    double cote = grand;
    std::vector<std::size_t> gardes = grille(points, bas, haut, cote, avance);
    if (gardes.size() < n) {
        std::size_t d = distincts(points);
        if (d < n)
            throw erreur_conversion(std::to_string(d) + " points distincts seulement, il en faut " +
                                    std::to_string(n) + " (aucun point n'est répété)");
    }
    for (int essai = 0; gardes.size() < n && cote > diagonale * 0x1p-52; ++essai) {
        cote /= essai < 10 ? 2 : 64;
        gardes = grille(points, bas, haut, cote, avance);
    }
    if (gardes.size() < n)
        return plus_eloignes(points, n, avance); // points a few ulps apart: rare and small
    std::vector<point> representants = choisir(points, gardes);
    // The sample fills fewer voxels than the whole cloud: the representatives, few by now, are
    // grouped again until about the wanted number is left.
    while (representants.size() > 2 * voulus) {
        cote *= 1.25;
        std::vector<std::size_t> regroupes = grille_voxels(representants, cote);
        if (regroupes.size() < n)
            break;
        representants = choisir(representants, regroupes);
    }
    return plus_eloignes(representants, n, avance);
}
