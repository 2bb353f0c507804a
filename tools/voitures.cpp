// Génère les nuages de points des deux voitures : voitures DOSSIER écrit
// DOSSIER/voiture1.txt (berline) et DOSSIER/voiture2.txt (petite fourgonnette).
// Les voitures sont décrites en unités d'écran, x le long de la voiture (avant
// vers les x négatifs), h la hauteur au-dessus du sol, z en travers ; on écrit
// y = -h (y vers le bas) en unités de fichier, huit fois plus petites.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

struct Point {
    double x, y, z;
};
struct P2 {
    double x, h;
};
using Ligne = std::vector<Point>;
using Trace = std::vector<P2>;

const double pi = 3.14159265358979323846;

// Le haut de la caisse (vitres, toit) rentre vers l'intérieur au-dessus de la ceinture.
struct Caisse {
    double demi_largeur, ceinture, toit, retrait;
    double z(double h) const {
        if (h <= ceinture)
            return demi_largeur;
        return demi_largeur - retrait * std::min(1.0, (h - ceinture) / (toit - ceinture));
    }
};

double longueur(const Ligne &l) {
    double s = 0;
    for (size_t i = 1; i < l.size(); ++i)
        s += std::hypot(l[i].x - l[i - 1].x, l[i].y - l[i - 1].y, l[i].z - l[i - 1].z);
    return s;
}

// Arc du plan du profil, angles en degrés, parcouru de a0 vers a1.
Trace arc(P2 c, double r, double a0, double a1) {
    int n = std::max(2, int(std::ceil(std::fabs(a1 - a0) / 5)));
    Trace t;
    for (int i = 0; i <= n; ++i) {
        double a = (a0 + (a1 - a0) * i / n) * pi / 180;
        t.push_back({c.x + r * std::cos(a), c.h + r * std::sin(a)});
    }
    return t;
}

Trace operator+(Trace a, const Trace &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Un trait du profil, reporté sur les deux flancs.
void profil(std::vector<Ligne> &lignes, const Caisse &c, const Trace &t, double rentre = 0) {
    for (double cote : {-1.0, 1.0}) {
        Ligne l;
        for (P2 p : t)
            l.push_back({p.x, -p.h, cote * (c.z(p.h) - rentre)});
        lignes.push_back(l);
    }
}

// Un trait en travers de la voiture, d'un flanc à l'autre.
void travers(std::vector<Ligne> &lignes, const Caisse &c, P2 p) {
    lignes.push_back({{p.x, -p.h, -c.z(p.h)}, {p.x, -p.h, c.z(p.h)}});
}

void roue(std::vector<Ligne> &lignes, const Caisse &c, P2 centre, double r) {
    profil(lignes, c, arc(centre, r, 0, 360), 2);
}

// Cercle dans un plan x constant (phares, feux), vu de face.
Ligne cercle_face(double x, double z, double h, double r) {
    Ligne l;
    for (int i = 0; i <= 36; ++i) {
        double a = i * 2 * pi / 36;
        l.push_back({x, -(h + r * std::sin(a)), z + r * std::cos(a)});
    }
    return l;
}

// Rectangle dans un plan x constant.
Ligne rectangle_face(double x, double z0, double z1, double h0, double h1) {
    return {{x, -h0, z0}, {x, -h0, z1}, {x, -h1, z1}, {x, -h1, z0}, {x, -h0, z0}};
}

// Pose exactement n points le long des lignes, à pas à peu près constant : chaque
// ligne reçoit la part entière de sa longueur, le reste va aux plus grandes parts
// fractionnaires (à égalité, à la première ligne).
std::vector<Point> repartir(const std::vector<Ligne> &lignes, int n) {
    double total = 0;
    for (const Ligne &l : lignes)
        total += longueur(l);
    std::vector<int> nb(lignes.size());
    std::vector<double> reste(lignes.size());
    int donnes = 0;
    for (size_t i = 0; i < lignes.size(); ++i) {
        double part = n * longueur(lignes[i]) / total;
        nb[i] = int(std::floor(part));
        reste[i] = part - nb[i];
        donnes += nb[i];
    }
    std::vector<size_t> ordre(lignes.size());
    for (size_t i = 0; i < ordre.size(); ++i)
        ordre[i] = i;
    std::stable_sort(ordre.begin(), ordre.end(),
                     [&](size_t a, size_t b) { return reste[a] > reste[b]; });
    for (size_t k = 0; donnes < n; ++k, ++donnes)
        ++nb[ordre[k]];

    // Points au milieu de chaque pas : deux lignes qui se touchent ne posent pas
    // deux fois le même point, et une ligne fermée non plus.
    std::vector<Point> pts;
    for (size_t i = 0; i < lignes.size(); ++i) {
        const Ligne &l = lignes[i];
        double pas = longueur(l) / nb[i], parcouru = 0;
        size_t j = 1;
        for (int k = 0; k < nb[i]; ++k) {
            double cible = (k + 0.5) * pas, d;
            while ((d = std::hypot(l[j].x - l[j - 1].x, l[j].y - l[j - 1].y, l[j].z - l[j - 1].z)) <
                       cible - parcouru &&
                   j + 1 < l.size()) {
                parcouru += d;
                ++j;
            }
            const Point &a = l[j - 1], &b = l[j];
            double t = (cible - parcouru) / d;
            pts.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)});
        }
    }
    return pts;
}

// Berline : long capot, habitacle au milieu, coffre marqué, quatre portes.
std::vector<Ligne> berline() {
    const Caisse c{50, 46, 71, 6};
    const P2 av{46, 17}, ar{200, 17};
    const double r = 17, passage = 21;
    std::vector<Ligne> l;
    double a = std::asin((12 - av.h) / passage) * 180 / pi;

    Trace caisse = Trace{{3, 12},   {0, 20},   {0, 30},   {3, 37},   {12, 41},  {80, 46},
                         {96, 58},  {114, 69}, {125, 71}, {160, 71}, {172, 68}, {202, 50},
                         {240, 48}, {249, 45}, {250, 36}, {250, 22}, {247, 12}} +
                   arc(ar, passage, a, 180 - a) + arc(av, passage, a, 180 - a) + Trace{{3, 12}};
    profil(l, c, caisse);
    profil(l, c, {{86, 48.5}, {114, 66.5}, {160, 68}, {168, 66}, {194, 50}, {86, 48.5}}, 1);
    profil(l, c, {{138, 48.8}, {138, 67.6}}, 1);
    profil(l, c, {{82, 45.5}, {82, 14}});
    profil(l, c, {{138, 46}, {138, 12}});
    profil(l, c, {{190, 46}, {190, 34}, {180, 14}});
    profil(l, c, {{2, 33}, {246, 33}});
    for (P2 centre : {av, ar}) {
        roue(l, c, centre, r);
        roue(l, c, centre, r * 0.5);
    }

    for (P2 p : {P2{0, 20}, P2{0, 30}, P2{12, 41}, P2{80, 46}, P2{114, 69}, P2{160, 71},
                 P2{202, 50}, P2{249, 45}, P2{250, 22}})
        travers(l, c, p);
    for (double z : {-36.0, 36.0})
        l.push_back(cercle_face(-0.5, z, 33, 5));
    l.push_back(rectangle_face(-0.5, -18, 18, 22, 29));
    for (double z : {-36.0, 36.0})
        l.push_back(rectangle_face(250.5, z - 8, z + 8, 36, 42));
    return l;
}

// Petite fourgonnette : capot court, pare-brise très incliné, toit haut et plat,
// arrière vertical, grande caisse sans vitre derrière les portes avant.
std::vector<Ligne> fourgonnette() {
    const Caisse c{47, 52, 92, 4};
    const P2 av{36, 15}, ar{184, 15};
    const double r = 15, passage = 18.5;
    std::vector<Ligne> l;
    double a = std::asin((11 - av.h) / passage) * 180 / pi;

    Trace caisse = Trace{{2, 11},  {0, 18},  {0, 36},   {4, 46},   {28, 52},
                         {70, 88}, {78, 92}, {222, 92}, {225, 88}, {225, 11}} +
                   arc(ar, passage, a, 180 - a) + arc(av, passage, a, 180 - a) + Trace{{2, 11}};
    profil(l, c, caisse);
    profil(l, c, {{36, 54}, {72, 86}, {108, 86}, {108, 54}, {36, 54}}, 1);
    profil(l, c, {{112, 90}, {112, 12}});
    profil(l, c, {{120, 80}, {218, 80}});
    profil(l, c, {{32, 54}, {32, 12}});

    for (P2 centre : {av, ar})
        roue(l, c, centre, r);

    for (P2 p :
         {P2{0, 18}, P2{0, 36}, P2{28, 52}, P2{78, 92}, P2{222, 92}, P2{225, 50}, P2{225, 11}})
        travers(l, c, p);
    for (double z : {-33.0, 33.0})
        l.push_back(rectangle_face(-0.5, z - 9, z + 9, 38, 44));
    for (double z : {-40.0, 40.0})
        l.push_back(rectangle_face(225.5, z - 3, z + 3, 50, 76));
    l.push_back(rectangle_face(225.5, -38, 38, 58, 86));
    return l;
}

// Centre la boîte englobante sur l'origine, arrondit au centième d'unité de fichier.
bool ecrire(const std::string &chemin, std::vector<Point> pts) {
    Point lo = pts[0], hi = pts[0];
    for (const Point &p : pts) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    std::FILE *f = std::fopen(chemin.c_str(), "w");
    if (!f)
        return false;
    auto fichier = [](double v) {
        double r = std::round(v * 8 * 100) / 100;
        return r == 0 ? 0.0 : r; // pas de « -0.00 »
    };
    for (const Point &p : pts)
        std::fprintf(f, "%.2f %.2f %.2f\n", fichier(p.x - (lo.x + hi.x) / 2),
                     fichier(p.y - (lo.y + hi.y) / 2), fichier(p.z - (lo.z + hi.z) / 2));
    return std::fclose(f) == 0;
}

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage : %s DOSSIER\n", argv[0]);
        return 1;
    }
    std::string dossier = argv[1];
    struct {
        const char *nom;
        std::vector<Ligne> lignes;
        int n;
    } voitures[] = {{"voiture1.txt", berline(), 1065}, {"voiture2.txt", fourgonnette(), 883}};
    for (const auto &v : voitures) {
        std::string chemin = dossier + "/" + v.nom;
        if (!ecrire(chemin, repartir(v.lignes, v.n))) {
            std::fprintf(stderr, "%s : impossible d'écrire %s\n", argv[0], chemin.c_str());
            return 1;
        }
    }
    return 0;
}
