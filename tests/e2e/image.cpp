/*
 * Decodes X window dumps into images of 0xRRGGBB pixels, writes images as PNG files and compares
 * two of them. lire_xwd checks the header and the data size before it touches a pixel, and throws
 * when either is unsuitable. ecrire_png builds the compressed stream in memory and passes each
 * chunk through morceau, which frames it. comparer measures where two images differ, and
 * image_des_ecarts draws it.
 */
#include "image.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <stdexcept>

namespace {

// The casts through uint8_t keep a byte of 0x80 or more from being sign-extended where char is
// signed. The caller must make sure that i + 3 is inside the string.
uint32_t grand_boutiste(const std::string &o, size_t i) {
    return uint32_t(uint8_t(o[i])) << 24 | uint32_t(uint8_t(o[i + 1])) << 16 |
           uint32_t(uint8_t(o[i + 2])) << 8 | uint32_t(uint8_t(o[i + 3]));
}

// Counts the zero bits below the mask: 0xFF00 gives 8. A zero mask gives 0 instead of looping for
// ever.
int decalage(uint32_t masque) {
    int d = 0;
    while (masque != 0 && (masque & 1) == 0) {
        masque >>= 1;
        d++;
    }
    return d;
}

// The eight bits of a channel, whatever the width of its mask.
uint32_t canal(uint32_t pixel, uint32_t masque) {
    if (masque == 0)
        return 0;
    uint32_t v = (pixel & masque) >> decalage(masque);
    uint32_t max = masque >> decalage(masque);
    // Adding max / 2 rounds to the nearest value: with a five-bit mask max is 31, and 16 becomes
    // (4080 + 15) / 31 = 132.
    return max == 255 ? v : (v * 255 + max / 2) / max;
}

} // namespace

// The header is 25 big-endian 32-bit words followed by the window name, then the colour map
// (12 bytes an entry), then the rows.
image lire_xwd(const std::string &o) {
    if (o.size() < 100)
        throw std::runtime_error("xwd: short header");
    auto champ = [&](int n) { return grand_boutiste(o, size_t(n) * 4); };
    uint32_t taille_entete = champ(0), version = champ(1), format = champ(2);
    uint32_t largeur = champ(4), hauteur = champ(5), ordre = champ(7);
    uint32_t bits = champ(11), par_ligne = champ(12), classe = champ(13);
    uint32_t rouge = champ(14), vert = champ(15), bleu = champ(16), couleurs = champ(19);
    const uint32_t ZPixmap = 2, TrueColor = 4, DirectColor = 5;
    if (version != 7 || format != ZPixmap || (classe != TrueColor && classe != DirectColor))
        throw std::runtime_error("xwd: not a true-colour ZPixmap dump");
    if (bits != 24 && bits != 32)
        throw std::runtime_error("xwd: " + std::to_string(bits) + " bits per pixel");
    // taille_entete already includes the window name. The sums are widened to size_t first, so
    // that large header values do not wrap at 32 bits.
    size_t debut = size_t(taille_entete) + size_t(couleurs) * 12;
    if (o.size() < debut + size_t(par_ligne) * hauteur)
        throw std::runtime_error("xwd: short pixel data");
    image im{int(largeur), int(hauteur)};
    size_t octets = bits / 8;
    for (uint32_t y = 0; y < hauteur; y++) {
        // Rows lie par_ligne bytes apart, which may be more than the pixels fill because of
        // padding.
        const char *ligne = o.data() + debut + size_t(y) * par_ligne;
        for (uint32_t x = 0; x < largeur; x++) {
            const uint8_t *p = reinterpret_cast<const uint8_t *>(ligne + x * octets);
            uint32_t v = 0;
            for (size_t k = 0; k < octets; k++) {
                // byte_order 0 is LSBFirst
                size_t n = ordre == 0 ? k : octets - 1 - k;
                // With the other byte order and 24 bits, k = 0 takes p[2], the last byte, as the
                // lowest.
                v |= uint32_t(p[n]) << (8 * k);
            }
            im.at(int(x), int(y)) = canal(v, rouge) << 16 | canal(v, vert) << 8 | canal(v, bleu);
        }
    }
    return im;
}

namespace {

const std::array<uint32_t, 256> &table_crc() {
    // Built once, on the first call; entry n is the effect of the byte n on the CRC, worked out
    // bit by bit.
    static std::array<uint32_t, 256> t = [] {
        std::array<uint32_t, 256> r{};
        for (uint32_t n = 0; n < 256; n++) {
            uint32_t c = n;
            for (int k = 0; k < 8; k++)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            r[n] = c;
        }
        return r;
    }();
    return t;
}

uint32_t crc(const std::string &s) {
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : s)
        c = table_crc()[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Most significant byte first, as PNG wants its lengths, sizes and CRCs, and zlib its checksum.
void mot(std::string &s, uint32_t v) {
    for (int d = 24; d >= 0; d -= 8)
        s.push_back(char((v >> d) & 0xFF));
}

void morceau(std::ofstream &f, const char *type, const std::string &donnees) {
    std::string t;
    mot(t, uint32_t(donnees.size()));
    // The CRC covers the type and the data but not the length, while the length counts the data
    // alone.
    std::string corps = std::string(type) + donnees;
    t += corps;
    mot(t, crc(corps));
    f.write(t.data(), std::streamsize(t.size()));
}

} // namespace

// The zlib stream holds stored deflate blocks: no compression library is needed.
void ecrire_png(const std::string &chemin, const image &im) {
    std::string brut;
    brut.reserve(size_t(im.hauteur) * (size_t(im.largeur) * 3 + 1));
    for (int y = 0; y < im.hauteur; y++) {
        brut.push_back(0); // no filter
        for (int x = 0; x < im.largeur; x++) {
            uint32_t p = im.at(x, y);
            brut.push_back(char(p >> 16));
            brut.push_back(char(p >> 8));
            brut.push_back(char(p));
        }
    }
    std::string z = "\x78\x01";
    // The two running sums of Adler-32, taken over the uncompressed bytes, filter bytes included.
    uint32_t a = 1, b = 0;
    for (unsigned char c : brut) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    // A stored block has a 16-bit length, hence the step of 65535: 70000 bytes make blocks of
    // 65535 and 4465, and only the second carries the final flag. The i == 0 case still writes one
    // final block when there are no bytes.
    for (size_t i = 0; i < brut.size() || i == 0; i += 65535) {
        size_t n = std::min<size_t>(65535, brut.size() - i);
        z.push_back(i + n >= brut.size() ? 1 : 0);
        z.push_back(char(n & 0xFF));
        z.push_back(char(n >> 8));
        // The format requires the length to be followed by its one's complement.
        z.push_back(char(~n & 0xFF));
        z.push_back(char((~n >> 8) & 0xFF));
        z.append(brut, i, n);
    }
    mot(z, b << 16 | a);

    std::ofstream f(chemin, std::ios::binary | std::ios::trunc);
    f.write("\x89PNG\r\n\x1a\n", 8);
    std::string entete;
    mot(entete, uint32_t(im.largeur));
    mot(entete, uint32_t(im.hauteur));
    // The explicit length matters: built from the literal alone, the string would stop at its
    // first zero byte.
    entete += std::string("\x08\x02\x00\x00\x00", 5); // 8 bits, RGB
    morceau(f, "IHDR", entete);
    morceau(f, "IDAT", z);
    morceau(f, "IEND", "");
    if (!f)
        throw std::runtime_error("cannot write " + chemin);
}

ecarts comparer(const image &a, const image &b) {
    ecarts e;
    if (a.largeur != b.largeur || a.hauteur != b.hauteur) {
        // -1 marks images of different sizes, which have no pixel-by-pixel comparison.
        e.nombre = -1;
        return e;
    }
    for (int y = 0; y < a.hauteur; y++)
        for (int x = 0; x < a.largeur; x++) {
            if (a.at(x, y) == b.at(x, y))
                continue;
            // The first difference seeds the box and later ones stretch it, both ends included:
            // differences at (3, 5) and (7, 2) give x 3 to 7 and y 2 to 5.
            if (e.nombre++ == 0) {
                e.x0 = e.x1 = x;
                e.y0 = e.y1 = y;
            }
            e.x0 = std::min(e.x0, x);
            e.x1 = std::max(e.x1, x);
            e.y0 = std::min(e.y0, y);
            e.y1 = std::max(e.y1, y);
        }
    return e;
}

image image_des_ecarts(const image &reel, const image &attendu) {
    image d(reel.largeur, reel.hauteur);
    if (reel.largeur != attendu.largeur || reel.hauteur != attendu.hauteur)
        return d;
    for (size_t i = 0; i < d.pixels.size(); i++) {
        uint32_t r = reel.pixels[i], a = attendu.pixels[i];
        // Equal pixels are dimmed to a quarter as background, the mask dropping bits shifted in
        // from the neighbouring channel: 0xFF8040 becomes 0x3F2010. Red marks a pixel lit only in
        // reel, green one lit only in attendu, and white one lit in both with different colours.
        if (r == a)
            d.pixels[i] = (r >> 2) & 0x3F3F3F;
        else if (a == 0)
            d.pixels[i] = rgb(255, 0, 0);
        else if (r == 0)
            d.pixels[i] = rgb(0, 255, 0);
        else
            d.pixels[i] = rgb(255, 255, 255);
    }
    return d;
}
