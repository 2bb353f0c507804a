/*
 * Gives each buffer of a model its bytes, from the GLB's own chunk, a base64 URI or a local file,
 * and separately lists the files such a reading could open. charger_tampons sends a file URI
 * through fichier_de_l_uri, which decodes it, resolves it and holds it to the model's folder,
 * before lire_fichier opens the result. Files already read are shared by device and inode, so that
 * several buffers may point into one block of bytes. uris_des_tampons works on its own: it feeds
 * the JSON byte by byte to a small state machine and returns URIs that are neither percent-decoded
 * nor resolved.
 */
#include "lecture_gltf_tampons.h"

#include "erreur.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace gltf {

namespace {

// 2^31 bytes; a file of exactly that size still passes, the test in lire_fichier being strict.
const std::uint64_t plus_grand_fichier = std::uint64_t(1) << 31;

// A scheme is a letter, then letters, digits, '+', '-' or '.', up to a colon. "http:x" has one;
// "a/b:c" has none, since the scan stops at the slash.
bool a_un_schema(const std::string &uri) {
    std::size_t i = 0;
    while (i < uri.size() && (std::isalnum(static_cast<unsigned char>(uri[i])) || uri[i] == '+' ||
                              uri[i] == '-' || uri[i] == '.'))
        ++i;
    return i > 0 && i < uri.size() && uri[i] == ':' &&
           std::isalpha(static_cast<unsigned char>(uri[0]));
}

int chiffre_hexa(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    // Setting bit 0x20 folds 'A' to 'F' onto 'a' to 'f'; the digits have already returned.
    c = char(c | 0x20);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// Decodes in a single pass, so "a%20b" gives "a b" and "%2541" gives "%41", not "A". A '%' without
// two hexadecimal digits after it stays as written.
std::string sans_pourcents(const std::string &uri) {
    std::string r;
    for (std::size_t i = 0; i < uri.size(); ++i) {
        int h, l;
        if (uri[i] == '%' && i + 2 < uri.size() && (h = chiffre_hexa(uri[i + 1])) >= 0 &&
            (l = chiffre_hexa(uri[i + 2])) >= 0) {
            r += char(h * 16 + l);
            i += 2;
        } else {
            r += uri[i];
        }
    }
    return r;
}

// The bytes of a base64 data: URI, the only kind glTF writes for buffers.
std::vector<unsigned char> donnees_de_l_uri(const std::string &uri, const std::string &ici) {
    std::size_t virgule = uri.find(',');
    // The test against 7 comes first: without it, a comma near the start would make virgule - 7
    // wrap around.
    if (virgule == std::string::npos || virgule < 7 || uri.compare(virgule - 7, 7, ";base64") != 0)
        throw erreur_conversion(ici + "URI data: autre que base64");
    std::vector<unsigned char> octets;
    octets.reserve((uri.size() - virgule) / 4 * 3);
    std::uint32_t accu = 0;
    int bits = 0;
    std::size_t i = virgule + 1;
    for (; i < uri.size() && uri[i] != '='; ++i) {
        const char c = uri[i];
        int v = c >= 'A' && c <= 'Z'   ? c - 'A'
                : c >= 'a' && c <= 'z' ? c - 'a' + 26
                : c >= '0' && c <= '9' ? c - '0' + 52
                : c == '+'             ? 62
                : c == '/'             ? 63
                                       : -1;
        if (v < 0)
            throw erreur_conversion(ici + "URI data: mal formée (caractère " +
                                    std::to_string(i - virgule) + " hors de base64)");
        // Each character brings six bits, and a byte leaves as soon as eight are waiting. For
        // "TW", 19 then 22 make 1238 on 12 bits; 1238 >> 4 is 77, 'M', and 4 bits wait for the
        // next character. Older bits stay in accu above those, and the cast to unsigned char cuts
        // them off.
        accu = (accu << 6) | std::uint32_t(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            octets.push_back(static_cast<unsigned char>(accu >> bits));
        }
    }
    // Padding may be absent; once it starts, nothing but '=' may follow.
    while (i < uri.size() && uri[i] == '=')
        ++i;
    if (i != uri.size())
        throw erreur_conversion(ici + "URI data: mal formée (après son remplissage)");
    return octets;
}

std::shared_ptr<const std::vector<unsigned char>>
lire_fichier(const std::string &chemin, const std::string &uri, const std::string &ici) {
    // O_NONBLOCK keeps the open from hanging on a named pipe that has no writer. The type and size
    // are then taken from the descriptor, so they describe what was opened even if the name has
    // since changed.
    int fd = open(chemin.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat e;
    if (fd < 0 || fstat(fd, &e) != 0 || !S_ISREG(e.st_mode)) {
        if (fd >= 0)
            close(fd);
        throw erreur_conversion(ici + "« " + cite(uri) + " » n'est pas un fichier lisible");
    }
    if (std::uint64_t(e.st_size) > plus_grand_fichier) {
        close(fd);
        throw erreur_conversion(ici + "« " + cite(uri) + " » est trop grand (plus de 2 Gio)");
    }
    auto octets = std::make_shared<std::vector<unsigned char>>(std::size_t(e.st_size));
    std::size_t lus = 0;
    while (lus < octets->size()) {
        // A read may return less than asked, hence the loop. If the file has shrunk since fstat,
        // the read returns 0 and the vector is cut to what came; charger_tampons then compares
        // that size with the byteLength.
        ssize_t n = read(fd, octets->data() + lus, octets->size() - lus);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        lus += std::size_t(n);
    }
    close(fd);
    octets->resize(lus);
    return octets;
}

} // namespace

// Only the folder part is resolved: "a/b.glb" gives the real path of "a/", "b.glb" that of ".".
// When the model is itself a symbolic link, its buffers are thus looked for beside the link, not
// beside its target.
std::string dossier_reel(const std::string &chemin) {
    std::size_t barre = chemin.rfind('/');
    std::string dossier = barre == std::string::npos ? "." : chemin.substr(0, barre + 1);
    char *reel = realpath(dossier.c_str(), nullptr);
    if (reel == nullptr)
        throw erreur_conversion("dossier du modèle illisible (" +
                                std::string(std::strerror(errno)) + ")");
    std::string r = reel;
    std::free(reel);
    return r;
}

// `dossier` must come from dossier_reel: the prefix test below compares text, and holds only
// between two resolved paths.
std::string fichier_de_l_uri(const std::string &uri, const std::string &dossier) {
    const std::string nom = "« " + cite(uri) + " » ";
    if (a_un_schema(uri))
        throw erreur_conversion(nom + "n'est pas un fichier local");
    // Decoded before the tests that follow, so that "%2Fx" is seen as the absolute path it
    // becomes.
    std::string relatif = sans_pourcents(uri);
    // A NUL, which "%00" can bring, would end the path early in realpath, and the file resolved
    // would not be the one named.
    if (relatif.empty() || relatif.find('\0') != std::string::npos)
        throw erreur_conversion(nom + "n'est pas un nom de fichier");
    if (relatif[0] == '/')
        throw erreur_conversion(nom + "est un chemin absolu : seuls les fichiers du dossier du "
                                      "modèle sont lus");
    std::string chemin = dossier + (dossier == "/" ? "" : "/") + relatif;
    // realpath follows links and removes "..", so the prefix test sees where the file really lies.
    // It also fails on a missing file.
    char *reel = realpath(chemin.c_str(), nullptr);
    if (reel == nullptr)
        throw erreur_conversion(nom + "introuvable dans le dossier du modèle");
    std::string r = reel;
    std::free(reel);
    // The closing slash matters: without it, "/m/a" would accept "/m/ab/x.bin". The root already
    // ends with one.
    const std::string prefixe = dossier == "/" ? "/" : dossier + "/";
    if (r.compare(0, prefixe.size(), prefixe) != 0 || r.size() == prefixe.size())
        throw erreur_conversion(nom + "sort du dossier du modèle");
    return r;
}

void charger_tampons(modele &m, const std::string &chemin, const bloc_binaire &bin) {
    std::string dossier;
    // Keyed by device and inode rather than by name: "a.bin", "./a.bin" and a hard link to it are
    // read once and counted once in octets_lus.
    std::map<std::pair<dev_t, ino_t>, std::shared_ptr<const std::vector<unsigned char>>> lus;
    for (std::size_t i = 0; i < m.tampons.size(); ++i) {
        tampon &t = m.tampons[i];
        const std::string ici = "tampon " + std::to_string(i) + " : ";
        // A buffer without URI takes the BIN chunk only if it is the first one or is marked
        // `interne`. The chunk lies inside the model file's bytes, so octets_lus does not grow
        // here.
        if (t.interne || t.uri.empty()) {
            if ((t.interne || i == 0) && bin.stock) {
                t.stock = bin.stock;
                t.debut = bin.debut;
                t.taille = bin.taille;
            } else if (t.secours) {
                continue; // left out: compressed views stand for it
            } else {
                throw erreur_conversion(ici +
                                        (bin.stock || i > 0 ? "sans URI" : "sans URI ni bloc BIN"));
            }
        } else if (t.uri.rfind("data:", 0) == 0) {
            t.stock =
                std::make_shared<const std::vector<unsigned char>>(donnees_de_l_uri(t.uri, ici));
            t.taille = t.stock->size();
            m.octets_lus += t.taille;
        } else {
            // Resolved at the first file URI only: a model that holds all its bytes needs no
            // folder.
            if (dossier.empty())
                dossier = dossier_reel(chemin);
            std::string fichier;
            // fichier_de_l_uri does not know which buffer it serves, so the buffer's number is put
            // before its message here.
            try {
                fichier = fichier_de_l_uri(t.uri, dossier);
            } catch (const erreur_conversion &e) {
                throw erreur_conversion(ici + e.what());
            }
            struct stat e;
            if (stat(fichier.c_str(), &e) != 0)
                throw erreur_conversion(ici + "« " + cite(t.uri) + " » illisible");
            auto &deja = lus[{e.st_dev, e.st_ino}];
            if (!deja) {
                deja = lire_fichier(fichier, t.uri, ici);
                m.octets_lus += deja->size();
            }
            t.stock = deja;
            t.taille = deja->size();
        }
        if (t.taille < t.longueur)
            throw erreur_conversion(ici + std::to_string(t.taille) +
                                    " octets, moins que son byteLength (" +
                                    std::to_string(t.longueur) + ")");
        // The source may be longer than the buffer, as when a BIN chunk is padded from 10 bytes to
        // 12; taille keeps the declared 10. The test above also ensures that the cast loses
        // nothing.
        t.taille = std::size_t(t.longueur);
        t.present = true;
    }
}

namespace {

// Walks a JSON text in blocks and keeps the string values of "uri" in the objects of the
// top-level "buffers" (an array in glTF 2.0, an object of named buffers in 1.0). Every such
// value is kept, duplicates of a key too: the list may hold more than the reading opens, never
// less.
class balayage {
  public:
    // Brackets, commas and colons count only outside strings. Numbers, literals and spaces change
    // nothing, and malformed text is not reported.
    void octet(unsigned char c) {
        if (dans_chaine) {
            chaine_octet(c);
            return;
        }
        switch (c) {
        case '{':
        case '[':
            // The new container remembers the key it is the value of, read from its parent before
            // the push. An element of an array gets an empty one, as an array's frame never has a
            // key.
            pile.push_back({c == '{', attend_cle ? std::string() : cle_courante(), std::string()});
            attend_cle = c == '{';
            break;
        case '}':
        case ']':
            if (!pile.empty())
                pile.pop_back();
            attend_cle = false;
            break;
        case ',':
            attend_cle = !pile.empty() && pile.back().objet;
            break;
        case ':':
            attend_cle = false;
            break;
        case '"':
            dans_chaine = true;
            est_cle = attend_cle;
            texte.clear();
            trop_long = false;
            break;
        default:
            break;
        }
    }

    std::vector<std::string> uris;

  private:
    struct cadre {
        bool objet;
        std::string cle_parent; // the key this container is the value of
        std::string cle;        // its last key, when an object
    };

    std::string cle_courante() const { return pile.empty() ? std::string() : pile.back().cle; }

    // In {"buffers":[{"uri":"a.bin"}]} the three frames are the root, the array and the buffer.
    // The exact depth rules out a "buffers" nested lower, in "extras" for instance. The middle
    // frame may be an array or an object, for both glTF versions.
    bool sous_un_tampon() const {
        return pile.size() == 3 && pile[0].objet && pile[1].cle_parent == "buffers" &&
               pile[2].objet && pile[2].cle == "uri";
    }

    // Appends a code point as UTF-8: 0xE9 becomes the bytes C3 A9.
    void ajouter(std::uint32_t point) {
        if (texte.size() > 4096) {
            trop_long = true;
            return;
        }
        if (point < 0x80) {
            texte += char(point);
        } else if (point < 0x800) {
            texte += char(0xC0 | (point >> 6));
            texte += char(0x80 | (point & 0x3F));
        } else if (point < 0x10000) {
            texte += char(0xE0 | (point >> 12));
            texte += char(0x80 | ((point >> 6) & 0x3F));
            texte += char(0x80 | (point & 0x3F));
        } else {
            texte += char(0xF0 | (point >> 18));
            texte += char(0x80 | ((point >> 12) & 0x3F));
            texte += char(0x80 | ((point >> 6) & 0x3F));
            texte += char(0x80 | (point & 0x3F));
        }
    }

    // The order of the tests matters: pending hexadecimal digits, then an escaped character, then
    // the backslash and the quote, so that an escaped quote does not close the string.
    void chaine_octet(unsigned char c) {
        if (hexa_restants > 0) {
            int h = chiffre_hexa(char(c));
            code = code * 16 + std::uint32_t(h < 0 ? 0 : h);
            if (--hexa_restants == 0)
                fin_echappement_unicode();
            return;
        }
        if (echappe) {
            echappe = false;
            const char *de = "\"\\/bfnrt", *vers = "\"\\/\b\f\n\r\t";
            if (c == 'u') {
                hexa_restants = 4;
                // strchr also finds the terminating zero of `de`, hence the test on c. `de` and
                // `vers` must keep the same order, since the position in one picks the character
                // in the other.
                code = 0;
            } else if (const char *p = std::strchr(de, c); p != nullptr && c != 0) {
                texte += vers[p - de];
            }
            return;
        }
        if (c == '\\') {
            echappe = true;
            return;
        }
        if (c != '"') {
            // Keeps a long base64 URI from being held whole; the scan still goes on to the closing
            // quote.
            if (texte.size() > 4096)
                trop_long = true;
            else
                texte += char(c);
            return;
        }
        dans_chaine = false;
        if (est_cle) {
            if (!pile.empty())
                pile.back().cle = trop_long ? std::string() : texte;
        } else if (sous_un_tampon() && !trop_long && texte.rfind("data:", 0) != 0) {
            // A data: URI carries its own bytes and opens no file, so it is left out of the list.
            uris.push_back(texte);
        }
    }

    // A \u escape: a high surrogate waits for its low half.
    void fin_echappement_unicode() {
        if (code >= 0xD800 && code < 0xDC00) {
            haute = code;
            return;
        }
        // For example, D83D then DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
        if (code >= 0xDC00 && code < 0xE000 && haute != 0)
            code = 0x10000 + ((haute - 0xD800) << 10) + (code - 0xDC00);
        haute = 0;
        ajouter(code);
    }

    // The open containers, the root first.
    std::vector<cadre> pile;
    bool attend_cle = false, dans_chaine = false, est_cle = false, echappe = false,
         trop_long = false;
    int hexa_restants = 0;
    // `haute` is the high surrogate that waits for its low half, 0 when there is none.
    std::uint32_t code = 0, haute = 0;
    std::string texte;
};

// Little-endian whatever the machine: 10 27 00 00 gives 10000. The casts come before the shifts so
// that a high last byte does not overflow an int.
std::uint32_t entier_le(const unsigned char *o) {
    return std::uint32_t(o[0]) | std::uint32_t(o[1]) << 8 | std::uint32_t(o[2]) << 16 |
           std::uint32_t(o[3]) << 24;
}

} // namespace

// A file that cannot be opened gives an empty list, not an error.
std::vector<std::string> uris_des_tampons(const std::string &chemin) {
    std::FILE *f = std::fopen(chemin.c_str(), "rb");
    if (f == nullptr)
        return {};
    std::vector<unsigned char> bloc(1 << 20);
    std::size_t n = std::fread(bloc.data(), 1, bloc.size(), f);
    std::size_t debut = 0;
    // Plain JSON has no announced length: the end of the file stops the loop.
    std::uint64_t reste = std::numeric_limits<std::uint64_t>::max();
    if (n >= 20 && std::memcmp(bloc.data(), "glTF", 4) == 0) {
        debut = 20; // the JSON chunk alone
        // In a GLB, a 12-byte header comes first, then the length of the JSON at 12 and its type
        // at 16.
        reste = entier_le(bloc.data() + 12);
    }
    // Its state lasts from one block to the next, so a string or an escape may straddle two.
    balayage b;
    while (n > debut && reste > 0) {
        std::size_t fin = std::size_t(std::min<std::uint64_t>(n, debut + reste));
        // A NUL byte ends the text: the reading refuses such a file before naming any buffer.
        const void *nul = std::memchr(bloc.data() + debut, 0, fin - debut);
        if (nul != nullptr)
            fin = std::size_t(static_cast<const unsigned char *>(nul) - bloc.data());
        for (std::size_t i = debut; i < fin; ++i)
            b.octet(bloc[i]);
        if (nul != nullptr)
            break;
        // With 5000000 bytes of JSON, a full first block gives 1048576 - 20 = 1048556 of them and
        // leaves 3951444; later blocks are read from their start.
        reste -= fin - debut;
        debut = 0;
        n = std::fread(bloc.data(), 1, bloc.size(), f);
    }
    std::fclose(f);
    // A member is not moved implicitly on return as a local variable is; without std::move the
    // list would be copied.
    return std::move(b.uris);
}

} // namespace gltf
