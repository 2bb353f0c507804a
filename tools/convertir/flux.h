#pragma once
// Reads a file in bounded blocks, by lines or by bytes, and reports how far it got. The readers
// of mesh formats use it so that memory follows what the file really holds: nothing is sized
// from a count written in a header without checking it against the bytes left.
#include "progression.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

class flux_fichier {
  public:
    // Throws erreur_conversion when the file cannot be opened.
    flux_fichier(const std::string &chemin, const suivi &avance);
    ~flux_fichier();
    flux_fichier(const flux_fichier &) = delete;
    flux_fichier &operator=(const flux_fichier &) = delete;

    // The next line without its end ("\n" or "\r\n"); false at the end of the file. The view
    // stays valid until the next call. Throws erreur_conversion on a line longer than 64 MiB.
    bool ligne(std::string_view &l);
    // Up to n bytes; fewer only at the end of the file.
    std::size_t lire(void *destination, std::size_t n);

    std::uint64_t taille() const { return octets_fichier; }
    // Bytes not read yet, as far as the file's size says: the bound on any announced count.
    std::uint64_t restants() const;
    std::uint64_t numero_ligne() const { return lignes; }

  private:
    bool remplir();

    std::FILE *f = nullptr;
    suivi avance;
    std::vector<char> tampon;
    std::size_t debut = 0, fin = 0;
    std::uint64_t octets_fichier = 0, consommes = 0, lignes = 0, dernier_signal = 0;
    bool fini = false;
};

// The words of a line, one at a time: spaces, tabs and form feeds separate them.
std::string_view mot_suivant(std::string_view &reste);
bool blanc(char c);
std::string_view sans_blancs(std::string_view s);

// Whole-word number parsing, independent of the locale; false when the word is no number.
bool en_reel(std::string_view mot, double &v);
bool en_entier(std::string_view mot, std::int64_t &v);

// "ligne N : " for the messages of the line-oriented readers.
std::string a_la_ligne(std::uint64_t numero);
