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
    // Bytes handed out so far: where the next line or byte starts in the file.
    std::uint64_t position() const { return consommes - (fin - debut); }

  private:
    bool remplir();
    void signaler_avance();

    std::FILE *f = nullptr;
    suivi avance;
    std::vector<char> tampon;
    std::size_t debut = 0, fin = 0;
    std::uint64_t octets_fichier = 0, consommes = 0, lignes = 0, dernier_signal = 0;
    bool fini = false;
};

// A text file from a given byte on, in blocks of whole lines (of about 16 MiB; the last one
// may lack its line end), for the readers that parse large texts on several cores.
class blocs_de_lignes {
  public:
    // Throws erreur_conversion when the file cannot be opened.
    blocs_de_lignes(const std::string &chemin, std::uint64_t debut, const suivi &avance);
    ~blocs_de_lignes();
    blocs_de_lignes(const blocs_de_lignes &) = delete;
    blocs_de_lignes &operator=(const blocs_de_lignes &) = delete;

    // The next block; false at the end of the file. The view stays valid until the next call.
    // Throws erreur_conversion on a line longer than 64 MiB (`ligne` numbers the block's first).
    bool bloc(std::string_view &texte, std::uint64_t ligne);
    std::uint64_t taille() const { return octets_fichier; }

  private:
    std::FILE *f = nullptr;
    suivi avance;
    std::vector<char> tampon;
    std::size_t garde = 0, reste = 0; // the start and length of the unfinished line kept
    std::uint64_t octets_fichier = 0, lus = 0;
    bool fini = false;
};

// Cuts a text of whole lines into at most n runs of whole lines, of about equal length.
std::vector<std::string_view> couper_aux_lignes(std::string_view texte, unsigned n);

// The words of a line, one at a time: spaces, tabs and form feeds separate them.
std::string_view mot_suivant(std::string_view &reste);
bool blanc(char c);
std::string_view sans_blancs(std::string_view s);

// Whole-word number parsing, independent of the locale; false when the word is no number.
bool en_reel(std::string_view mot, double &v);
bool en_entier(std::string_view mot, std::int64_t &v);

// "ligne N : " for the messages of the line-oriented readers.
std::string a_la_ligne(std::uint64_t numero);
