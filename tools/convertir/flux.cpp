/*
 * Reads files through a growing buffer in two ways: flux_fichier hands out single lines or raw
 * bytes from one shared position, while blocs_de_lignes hands out large blocks that stop at a line
 * end, which couper_aux_lignes can divide further. The text returned is a view into the buffer,
 * valid only until the next read on the same object. An unfinished line is moved to the front of
 * the buffer and completed by the next read, the buffer doubling up to a fixed limit. The
 * functions at the end take such lines apart into words and numbers.
 */
#include "flux.h"

#include "decimal.h"
#include "erreur.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace {

// Serves both as the first size of the buffer of flux_fichier and as the least number of bytes
// between two progress reports.
const std::size_t bloc = 1 << 20;
const std::size_t ligne_maximale = std::size_t(64) << 20;

// The file opened for reading, and its size when it is a regular file (0 otherwise). Throws
// erreur_conversion when it cannot be opened.
std::FILE *ouvrir_en_lecture(const std::string &chemin, std::uint64_t &taille) {
    std::FILE *f = std::fopen(chemin.c_str(), "rb");
    if (f == nullptr)
        throw erreur_conversion(std::string("fichier illisible (") + std::strerror(errno) + ")");
    // For a pipe, a device or an empty file, taille is left as the caller set it.
    struct stat etat;
    if (fstat(fileno(f), &etat) == 0 && S_ISREG(etat.st_mode) && etat.st_size > 0)
        taille = std::uint64_t(etat.st_size);
    return f;
}

} // namespace

flux_fichier::flux_fichier(const std::string &chemin, const suivi &avance_)
    : avance(avance_), tampon(bloc) {
    f = ouvrir_en_lecture(chemin, octets_fichier);
}

flux_fichier::~flux_fichier() {
    std::fclose(f);
}

std::uint64_t flux_fichier::restants() const {
    // consommes counts what has left the file, including bytes still waiting in the buffer. With
    // 600 bytes read and 100 of them waiting, 500 have been handed out, so a file of 1000 has 500
    // left.
    std::uint64_t lus = consommes - (fin - debut);
    return octets_fichier > lus ? octets_fichier - lus : 0;
}

bool flux_fichier::remplir() {
    if (fini)
        return false;
    // Moving the unread bytes to the front makes room, but invalidates the views and positions
    // taken before the call; the callers work out their positions again from debut.
    if (debut > 0) {
        std::memmove(tampon.data(), tampon.data() + debut, fin - debut);
        fin -= debut;
        debut = 0;
    }
    // Still full after the move: one unfinished line fills the whole buffer. It doubles from 1 Mio
    // up to 64, then the line is refused.
    if (fin == tampon.size()) {
        if (tampon.size() >= ligne_maximale)
            throw erreur_conversion(a_la_ligne(lignes + 1) + "ligne de plus de 64 Mio");
        tampon.resize(std::min(ligne_maximale, tampon.size() * 2));
    }
    std::size_t n = std::fread(tampon.data() + fin, 1, tampon.size() - fin, f);
    if (n == 0) {
        if (std::ferror(f))
            throw erreur_conversion(std::string("lecture impossible (") + std::strerror(errno) +
                                    ")");
        // Remembered so that a pipe or a terminal is not read again after its end.
        fini = true;
        return false;
    }
    fin += n;
    consommes += n;
    signaler_avance();
    return true;
}

void flux_fichier::signaler_avance() {
    // Without a known size there is no fraction to report. The cap at 1.0 below covers a file that
    // grows while it is read.
    if (avance && octets_fichier > 0 && consommes - dernier_signal >= bloc) {
        dernier_signal = consommes;
        avance(std::min(1.0, double(consommes) / double(octets_fichier)));
    }
}

bool flux_fichier::ligne(std::string_view &l) {
    // Where the search resumes, so that a long line is not scanned again from its start after each
    // refill.
    std::size_t cherche = debut;
    for (;;) {
        const char *nl =
            static_cast<const char *>(std::memchr(tampon.data() + cherche, '\n', fin - cherche));
        const char *fin_vue = nl != nullptr ? nl : tampon.data() + fin;
        // A text format never holds a NUL byte: a binary or sparse file is refused at once
        // rather than read through.
        if (std::memchr(tampon.data() + cherche, '\0',
                        std::size_t(fin_vue - (tampon.data() + cherche))))
            throw erreur_conversion(a_la_ligne(lignes + 1) + "octet nul : ce n'est pas un texte");
        if (nl != nullptr) {
            std::size_t n = std::size_t(nl - (tampon.data() + debut));
            l = std::string_view(tampon.data() + debut, n);
            debut += n + 1;
            break;
        }
        // Kept as a distance from debut because remplir may move the data. With debut at 900 and
        // fin at 1000, deja is 100, and the search resumes at 100 once debut is 0.
        std::size_t deja = fin - debut;
        if (!remplir()) {
            // A last line without a line end is still given, but no empty line follows a final
            // one: "a\nb" gives two lines, "a\n" gives one.
            if (debut == fin)
                return false;
            l = std::string_view(tampon.data() + debut, fin - debut);
            debut = fin;
            break;
        }
        cherche = debut + deja;
    }
    // Only one carriage return is removed, the one belonging to a CRLF line end.
    if (!l.empty() && l.back() == '\r')
        l.remove_suffix(1);
    ++lignes;
    return true;
}

// Returns fewer than n bytes only when the file ends first. It shares its position with ligne, so
// a text header can be followed by binary data.
std::size_t flux_fichier::lire(void *destination, std::size_t n) {
    char *d = static_cast<char *>(destination);
    std::size_t donnes = 0;
    while (donnes < n) {
        // What the buffer holds no more of, in a large piece, goes straight to its place.
        if (debut == fin && n - donnes >= tampon.size() && !fini) {
            // The buffer is empty here, so reading past it keeps the bytes in order and saves a
            // copy. consommes still advances, which keeps restants right.
            std::size_t k = std::fread(d + donnes, 1, n - donnes, f);
            if (k == 0) {
                if (std::ferror(f))
                    throw erreur_conversion(std::string("lecture impossible (") +
                                            std::strerror(errno) + ")");
                fini = true;
                break;
            }
            donnes += k;
            consommes += k;
            signaler_avance();
            continue;
        }
        if (debut == fin && !remplir())
            break;
        std::size_t k = std::min(n - donnes, fin - debut);
        std::memcpy(d + donnes, tampon.data() + debut, k);
        debut += k;
        donnes += k;
    }
    return donnes;
}

blocs_de_lignes::blocs_de_lignes(const std::string &chemin, std::uint64_t debut,
                                 const suivi &avance_)
    : avance(avance_), tampon(std::size_t(16) << 20) {
    f = ouvrir_en_lecture(chemin, octets_fichier);
    if (debut > 0 && fseeko(f, off_t(debut), SEEK_SET) != 0)
        throw erreur_conversion(std::string("lecture impossible (") + std::strerror(errno) + ")");
    // Counting from the starting offset makes the progress a fraction of the whole file.
    lus = debut;
}

blocs_de_lignes::~blocs_de_lignes() {
    std::fclose(f);
}

bool blocs_de_lignes::bloc(std::string_view &texte, std::uint64_t ligne) {
    // garde is the length of the block given last time and reste the number of bytes after it, the
    // start of a line to be completed now. Moving them overwrites the previous block.
    if (reste > 0 && garde > 0)
        std::memmove(tampon.data(), tampon.data() + garde, reste);
    garde = 0;
    std::size_t plein = reste;
    for (;;) {
        // No line end has been found in a full buffer, so the line being read is longer than the
        // buffer.
        if (plein == tampon.size()) {
            if (tampon.size() >= ligne_maximale)
                throw erreur_conversion(a_la_ligne(ligne) + "ligne de plus de 64 Mio");
            tampon.resize(std::min(ligne_maximale, tampon.size() * 2));
        }
        std::size_t n = fini ? 0 : std::fread(tampon.data() + plein, 1, tampon.size() - plein, f);
        if (n == 0 && !fini) {
            if (std::ferror(f))
                throw erreur_conversion(std::string("lecture impossible (") + std::strerror(errno) +
                                        ")");
            fini = true;
        }
        lus += n;
        // The new bytes are searched for the last line end: the block stops after it.
        const char *debut = tampon.data() + plein;
        plein += n;
        const char *nl = nullptr;
        // Goes backwards and over the new bytes only: those carried over are already known to hold
        // no line end.
        for (const char *p = tampon.data() + plein; p > debut && nl == nullptr;) {
            --p;
            if (*p == '\n')
                nl = p;
        }
        if (fini || nl != nullptr) {
            // With "ab\ncd" in the buffer, the block is the 3 bytes "ab\n" and "cd" waits for the
            // next call. At the end of the file everything left is given, line end or not.
            std::size_t longueur = fini ? plein : std::size_t(nl - tampon.data()) + 1;
            garde = longueur;
            reste = plein - longueur;
            if (avance && octets_fichier > 0)
                avance(std::min(1.0, double(lus) / double(octets_fichier)));
            // Nothing was left over and nothing more was read; later calls come here again.
            if (longueur == 0)
                return false;
            texte = std::string_view(tampon.data(), longueur);
            return true;
        }
    }
}

std::vector<std::string_view> couper_aux_lignes(std::string_view texte, unsigned n) {
    std::vector<std::string_view> parts;
    std::size_t debut = 0;
    for (unsigned k = 1; k <= n && debut < texte.size(); ++k) {
        // Aims at k/n of the text, then moves on past the next line end. For "aa\nbbbb\nc\n" and n
        // = 2, the aim is 5, the cut lands at 8, and the parts are "aa\nbbbb\n" and "c\n". When
        // one long line has already passed the aim, the cut starts from debut, so fewer than n
        // parts may result.
        std::size_t fin = k == n
                              ? texte.size()
                              : std::max(debut, std::size_t(std::uint64_t(texte.size()) * k / n));
        if (fin < texte.size()) {
            std::size_t nl = texte.find('\n', fin);
            fin = nl == std::string_view::npos ? texte.size() : nl + 1;
        }
        if (fin > debut)
            parts.push_back(texte.substr(debut, fin - debut));
        debut = fin;
    }
    return parts;
}

// The carriage return counts as a blank because blocs_de_lignes leaves it in its blocks. The line
// feed does not: text is expected to be cut into lines first.
bool blanc(char c) {
    return c == ' ' || c == '\t' || c == '\f' || c == '\v' || c == '\r';
}

std::string_view sans_blancs(std::string_view s) {
    while (!s.empty() && blanc(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blanc(s.back()))
        s.remove_suffix(1);
    return s;
}

// Gives an empty word once only blanks remain. From " 1.5 2" it returns "1.5" and leaves " 2", the
// blank being skipped by the next call.
std::string_view mot_suivant(std::string_view &reste) {
    std::size_t i = 0;
    while (i < reste.size() && blanc(reste[i]))
        ++i;
    std::size_t j = i;
    while (j < reste.size() && !blanc(reste[j]))
        ++j;
    std::string_view mot = reste.substr(i, j - i);
    reste.remove_prefix(j);
    return mot;
}

bool en_reel(std::string_view mot, double &v) {
    if (!mot.empty() && mot[0] == '+')
        mot.remove_prefix(1);
    if (mot.empty())
        return false;
    auto [fin, erreur] = lire_decimal(mot.data(), mot.data() + mot.size(), v);
    if (erreur == std::errc::result_out_of_range) {
        // Beyond a double, or below its smallest: strtod gives the infinity (refused later as a
        // non-finite coordinate) or the nearest tiny value.
        std::string copie(mot);
        // strtod needs a terminated string, which a view into a buffer is not, hence the copy.
        v = std::strtod(copie.c_str(), nullptr);
        return fin == mot.data() + mot.size();
    }
    // The number must take up the whole word, so "1.5x" is refused.
    return erreur == std::errc() && fin == mot.data() + mot.size();
}

bool en_entier(std::string_view mot, std::int64_t &v) {
    // std::from_chars does not accept a leading plus sign, so it is removed first.
    if (!mot.empty() && mot[0] == '+')
        mot.remove_prefix(1);
    auto [fin, erreur] = std::from_chars(mot.data(), mot.data() + mot.size(), v);
    // "12.0" is refused because the reading stops at the point, and a value too large for 64 bits
    // gives an error instead of wrapping.
    return !mot.empty() && erreur == std::errc() && fin == mot.data() + mot.size();
}

std::string a_la_ligne(std::uint64_t numero) {
    return "ligne " + std::to_string(numero) + " : ";
}
