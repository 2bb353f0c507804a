// Aperçu d'un fichier de points : apercu_voiture FICHIER ANGLE_Y_DEGRES SORTIE.ppm
// tourne les points autour de l'axe Y passant par leur centre et les projette
// comme le visualiseur (œil en z = -500, écran en z = 0), un pixel blanc par point.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

const int largeur = 1024, hauteur = 768;

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage : %s FICHIER ANGLE_Y_DEGRES SORTIE.ppm\n", argv[0]);
        return 1;
    }
    std::FILE *f = std::fopen(argv[1], "r");
    if (!f) {
        std::fprintf(stderr, "%s : impossible de lire %s\n", argv[0], argv[1]);
        return 1;
    }
    struct Point {
        double x, y, z;
    };
    std::vector<Point> pts;
    float x, y, z;
    while (std::fscanf(f, "%f %f %f", &x, &y, &z) == 3)
        pts.push_back({x / 8.0, y / 8.0, z / 8.0});
    std::fclose(f);

    Point m{0, 0, 0};
    for (const Point &p : pts) {
        m.x += p.x / pts.size();
        m.y += p.y / pts.size();
        m.z += p.z / pts.size();
    }
    double a = std::atof(argv[2]) * 3.14159265358979323846 / 180;
    double c = std::cos(a), s = std::sin(a);

    std::vector<unsigned char> image(largeur * hauteur * 3, 0);
    for (const Point &p : pts) {
        double dx = p.x - m.x, dz = p.z - m.z;
        double px = m.x + c * dx - s * dz, pz = m.z + s * dx + c * dz;
        if (pz <= -500)
            continue;
        double sx = std::floor(px * 500 / (pz + 500) + 512);
        double sy = std::floor(p.y * 500 / (pz + 500) + 384);
        if (sx > 0 && sx < largeur && sy > 0 && sy < hauteur)
            for (int k = 0; k < 3; ++k)
                image[(int(sy) * largeur + int(sx)) * 3 + k] = 255;
    }

    std::FILE *o = std::fopen(argv[3], "wb");
    if (!o) {
        std::fprintf(stderr, "%s : impossible d'écrire %s\n", argv[0], argv[3]);
        return 1;
    }
    std::fprintf(o, "P6\n%d %d\n255\n", largeur, hauteur);
    std::fwrite(image.data(), 1, image.size(), o);
    return std::fclose(o) == 0 ? 0 : 1;
}
