#ifndef E2E_IMAGE_H
#define E2E_IMAGE_H

#include <cstdint>
#include <string>
#include <vector>

// A picture of the screen: one 0xRRGGBB value per pixel, row after row.
struct image {
    int largeur = 0;
    int hauteur = 0;
    std::vector<uint32_t> pixels;

    image() = default;
    image(int l, int h) : largeur(l), hauteur(h), pixels(size_t(l) * size_t(h), 0) {}

    uint32_t &at(int x, int y) { return pixels[size_t(y) * size_t(largeur) + size_t(x)]; }
    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(largeur) + size_t(x)]; }
    bool operator==(const image &o) const {
        return largeur == o.largeur && hauteur == o.hauteur && pixels == o.pixels;
    }
    bool operator!=(const image &o) const { return !(*this == o); }
};

inline uint32_t rgb(int r, int g, int b) {
    return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

// Decodes an XWD dump (the output of `xwd`) of a true-colour screen. Throws std::runtime_error
// on anything else.
image lire_xwd(const std::string &octets);

// Writes an 8-bit RGB PNG, uncompressed: only failure reports and pictures are written.
void ecrire_png(const std::string &chemin, const image &im);

// How two pictures of one size differ.
struct ecarts {
    long nombre = 0;                      // pixels that differ
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1; // their bounding box, empty when nombre is 0
};
ecarts comparer(const image &a, const image &b);

// Where to look: what agrees is shown dimmed, a pixel lit only on the screen is red, one lit only
// in the expected picture green, and one lit in both with other colours white.
image image_des_ecarts(const image &reel, const image &attendu);

#endif
