// PCD, the Point Cloud Library's format: a text header (FIELDS, SIZE, TYPE, COUNT, WIDTH, HEIGHT,
// POINTS, DATA), then the points as text lines, as binary records, or binary_compressed: the
// fields one after the other (every point's x, then every point's y...) compressed with LZF.
// Only x, y and z are kept, whatever the fields' order, types (F, I, U) and sizes; an organised
// scan's points without a return are NaN. Every size is checked against the file before
// anything is allocated.
#include "erreur.h"
#include "flux.h"
#include "lecteurs.h"
#include "lecture_nuages.h"
#include "lignes_nuage.h"

#include <lzf.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// One entry of FIELDS. Its values take `taille` times `compte` bytes in a binary record and
// `compte` words on a text line. The defaults for `taille` and `type` are ones verifier_champs
// refuses, so a field that SIZE or TYPE never described cannot pass; `compte` starts at 1 because
// COUNT is optional.
struct champ {
    std::string nom;
    std::size_t taille = 0; // bytes of one value
    char type = 0;          // F, I or U
    std::uint64_t compte = 1;
};

enum class donnees { ascii, binaire, compressees };

// What lire_entete hands to the three data readers. Once it has returned, `taille_point` is
// between 1 byte and 1 MiB, `points` is at most 2^40 and each entry of `xyz` is a valid index into
// `champs`. The readers size their buffers and compute their offsets from these bounds without
// checking them again.
struct entete_pcd {
    std::vector<champ> champs;
    std::uint64_t points = 0;
    donnees codage = donnees::ascii;
    std::uint64_t position = 0, lignes = 0; // where the data starts: byte, and header lines
    std::size_t taille_point = 0;           // bytes of one binary record
    std::size_t xyz[3] = {0, 0, 0};         // the fields of x, y and z
};

std::string illisible(const std::string &raison) {
    return "illisible au format PCD (" + raison + ")";
}

// The words are views into the caller's line and last no longer than its characters do. None is
// empty, which lets lire_entete look at the first character of the first word directly.
std::vector<std::string_view> mots(std::string_view reste) {
    std::vector<std::string_view> m;
    for (std::string_view w = mot_suivant(reste); !w.empty(); w = mot_suivant(reste))
        m.push_back(w);
    return m;
}

// Read as a signed number so that "-1" is seen as negative and refused, instead of turning into a
// huge unsigned count.
std::uint64_t entier_positif(std::string_view mot, const std::string &ici, const char *quoi) {
    std::int64_t n;
    if (!en_entier(mot, n) || n < 0)
        throw erreur_conversion(
            illisible(ici + quoi + " illisible (« " + std::string(mot) + " »)"));
    return std::uint64_t(n);
}

// The fields' sizes, types and counts against one another and against the formats the library
// writes, then where x, y and z are.
void verifier_champs(entete_pcd &e, std::size_t tailles, std::size_t types, std::size_t comptes) {
    const std::size_t n = e.champs.size();
    if (n == 0)
        throw erreur_conversion(illisible("en-tête sans FIELDS"));
    // The three counts are the number of values on each header line, zero when the line was
    // absent. A missing SIZE or TYPE is therefore refused here, while a missing COUNT leaves one
    // value per field.
    if (tailles != n || types != n || (comptes != 0 && comptes != n))
        throw erreur_conversion(
            illisible("FIELDS, SIZE, TYPE et COUNT n'ont pas autant de valeurs"));
    std::uint64_t taille = 0;
    for (const champ &c : e.champs) {
        bool taille_juste = c.type == 'F'
                                ? c.taille == 4 || c.taille == 8
                                : c.taille == 1 || c.taille == 2 || c.taille == 4 || c.taille == 8;
        if (c.type != 'F' && c.type != 'I' && c.type != 'U')
            throw erreur_conversion(illisible("champ " + c.nom + " : type inconnu"));
        if (!taille_juste)
            throw erreur_conversion(illisible("champ " + c.nom + " : type " + c.type +
                                              " de taille " + std::to_string(c.taille)));
        // A field of no values would make the offsets of two fields coincide; the upper bound also
        // catches the 2^21 that lire_entete puts in place of larger numbers.
        if (c.compte == 0 || c.compte > (1u << 20))
            throw erreur_conversion(
                illisible("champ " + c.nom + " : COUNT " + std::to_string(c.compte)));
        taille += c.taille * c.compte;
        // Tested after each field rather than once at the end, so the running total never goes far
        // past 1 MiB, however many fields there are.
        if (taille > (1u << 20))
            throw erreur_conversion(illisible("points de plus de 1 Mio"));
    }
    e.taille_point = std::size_t(taille);
    const char *noms[3] = {"x", "y", "z"};
    for (int k = 0; k < 3; ++k) {
        // The first field of that exact lower-case name wins: a second "x" is carried in the
        // record's size but never read.
        auto c = std::find_if(e.champs.begin(), e.champs.end(),
                              [&](const champ &ch) { return ch.nom == noms[k]; });
        if (c == e.champs.end())
            throw erreur_conversion(illisible("pas de champ x, y et z"));
        e.xyz[k] = std::size_t(c - e.champs.begin());
    }
}

// The header, up to its DATA line. The lines it does not know (VERSION, VIEWPOINT, another
// program's) say nothing about the layout of the data.
entete_pcd lire_entete(flux_fichier &f) {
    // The layout lines may come in various orders, but FIELDS must precede SIZE, TYPE and COUNT,
    // which fill the entries it creates, and DATA ends the loop. Checks that involve several lines
    // wait until then, since a later line can still change a value.
    entete_pcd e;
    std::size_t tailles = 0, types = 0, comptes = 0;
    std::uint64_t largeur = 0, hauteur = 1;
    bool largeur_vue = false, points_vus = false, donnees_vues = false;
    std::string_view l;
    while (!donnees_vues) {
        if (!f.ligne(l))
            throw erreur_conversion(illisible("en-tête sans DATA"));
        const std::string ici = a_la_ligne(f.numero_ligne());
        std::vector<std::string_view> m = mots(l);
        if (m.empty() || m[0][0] == '#')
            continue;
        const std::string_view cle = m[0];
        // `cle` is a copy of the view, not a reference into the vector, so it still names the
        // keyword once the values have shifted down to index 0.
        m.erase(m.begin());
        if (cle == "FIELDS" || cle == "COLUMNS") {
            if (m.size() > 65536)
                throw erreur_conversion(illisible(ici + "plus de 65536 champs"));
            // A repeated FIELDS starts again from blank entries, so sizes and types given before
            // it are lost and have to be given again.
            e.champs.assign(m.size(), champ{});
            for (std::size_t k = 0; k < m.size(); ++k)
                e.champs[k].nom = std::string(m[k]);
        } else if (cle == "SIZE" || cle == "TYPE" || cle == "COUNT") {
            // When FIELDS has not been seen there are no entries yet, so any value on these lines
            // is refused here.
            if (m.size() != e.champs.size())
                throw erreur_conversion(illisible(ici + std::string(cle) + " de " +
                                                  std::to_string(m.size()) + " valeurs pour " +
                                                  std::to_string(e.champs.size()) + " champs"));
            for (std::size_t k = 0; k < m.size(); ++k) {
                if (cle == "TYPE") {
                    if (m[k].size() != 1)
                        throw erreur_conversion(
                            illisible(ici + "type inconnu (« " + std::string(m[k]) + " »)"));
                    e.champs[k].type = m[k][0];
                } else {
                    std::uint64_t v =
                        entier_positif(m[k], ici, cle == "SIZE" ? "taille" : "compte");
                    // Where size_t has 32 bits, a SIZE of 4294967300 would be cut down to 4 and
                    // pass for a valid size. Replaced by 2097152 it still fits, and
                    // verifier_champs refuses it.
                    if (v > (1u << 20))
                        v = std::uint64_t(1) << 21; // refused below, without overflowing
                    // Two fields of two types where size_t has 32 bits.
                    if (cle == "SIZE")
                        e.champs[k].taille = std::size_t(v);
                    else
                        e.champs[k].compte = v;
                }
            }
            (cle == "SIZE" ? tailles : cle == "TYPE" ? types : comptes) = m.size();
        } else if (cle == "WIDTH" || cle == "HEIGHT" || cle == "POINTS") {
            if (m.size() != 1)
                throw erreur_conversion(illisible(ici + std::string(cle) + " sans sa valeur"));
            std::uint64_t v = entier_positif(m[0], ici, "nombre");
            if (cle == "WIDTH") {
                largeur = v;
                largeur_vue = true;
            } else if (cle == "HEIGHT") {
                hauteur = v;
            } else {
                e.points = v;
                points_vus = true;
            }
        } else if (cle == "DATA") {
            // A DATA line without a word gives an empty view, which matches none of the three
            // names and ends in the refusal below.
            std::string_view c = m.empty() ? std::string_view() : m[0];
            if (c == "ascii")
                e.codage = donnees::ascii;
            else if (c == "binary")
                e.codage = donnees::binaire;
            else if (c == "binary_compressed")
                e.codage = donnees::compressees;
            else
                throw erreur_conversion(illisible(ici + "DATA « " + std::string(c) + " » inconnu"));
            donnees_vues = true;
        }
    }
    verifier_champs(e, tailles, types, comptes);
    // 2^40 points of at most 2^20 bytes make 2^60 bytes, so every later product of `points` and
    // `taille_point` fits in 64 bits.
    const std::uint64_t plafond = std::uint64_t(1) << 40;
    // Compared by division because the product itself could wrap around before being tested. A
    // HEIGHT of 0 skips the division and simply gives 0 points.
    if (largeur_vue && hauteur > 0 && largeur > plafond / hauteur)
        throw erreur_conversion(illisible("WIDTH × HEIGHT démesuré"));
    if (e.points > plafond)
        throw erreur_conversion(illisible("POINTS démesuré"));
    if (!points_vus && !largeur_vue)
        throw erreur_conversion(illisible("en-tête sans POINTS ni WIDTH"));
    // POINTS may be left out: WIDTH 640 and HEIGHT 480 then give 307200 points, and WIDTH alone
    // counts as a single row. When POINTS and WIDTH are both there, they must agree.
    if (!points_vus)
        e.points = largeur * hauteur;
    else if (largeur_vue && e.points != largeur * hauteur)
        throw erreur_conversion(
            illisible("POINTS " + std::to_string(e.points) +
                      " mais WIDTH × HEIGHT = " + std::to_string(largeur * hauteur)));
    // The line just read is the DATA line, so the position is that of the first data byte. Reading
    // one more line before this would lose the start of the points.
    e.position = f.position();
    e.lignes = f.numero_ligne();
    return e;
}

// One value of a field in a binary record, the file's bytes in this machine's order as the
// library writes them.
double valeur(const unsigned char *o, const champ &c) {
    switch (c.type == 'F'   ? 10 + int(c.taille)
            : c.type == 'I' ? 20 + int(c.taille)
                            : 30 + int(c.taille)) {
    case 14: {
        float v;
        std::memcpy(&v, o, 4);
        return v;
    }
    case 18: {
        double v;
        std::memcpy(&v, o, 8);
        return v;
    }
    case 21:
        return double(std::int8_t(o[0]));
    case 22: {
        std::int16_t v;
        std::memcpy(&v, o, 2);
        return v;
    }
    case 24: {
        std::int32_t v;
        std::memcpy(&v, o, 4);
        return v;
    }
    case 28: {
        std::int64_t v;
        std::memcpy(&v, o, 8);
        // A double holds integers exactly up to 2^53; larger 64-bit values are rounded.
        return double(v);
    }
    case 31:
        return o[0];
    case 32: {
        std::uint16_t v;
        std::memcpy(&v, o, 2);
        return v;
    }
    case 34: {
        std::uint32_t v;
        std::memcpy(&v, o, 4);
        return v;
    }
    default: {
        std::uint64_t v;
        std::memcpy(&v, o, 8);
        return double(v);
    }
    }
}

// Where the first value of each field starts in a record.
std::vector<std::size_t> decalages(const entete_pcd &e) {
    // Fields of 4, 4, 4 and 4 bytes start at 0, 4, 8 and 12. If a field of three 4-byte values
    // comes before x, then x starts at 12.
    std::vector<std::size_t> d(e.champs.size());
    std::size_t t = 0;
    for (std::size_t k = 0; k < e.champs.size(); ++k) {
        d[k] = t;
        t += e.champs[k].taille * std::size_t(e.champs[k].compte);
    }
    return d;
}

void reserver(objet_lu &objet, std::uint64_t points) {
    objet.sommets.reserve(std::size_t(points));
}

// The points of k records, x, y and z decoded by `decoder`, a loop made for their type: the
// common records of floats never go through the switch of every value.
template <class Decoder>
void ajouter_enregistrements(const unsigned char *bloc, std::size_t k, std::size_t taille,
                             const std::size_t d[3], Decoder decoder, objet_lu &objet) {
    // `bloc` must hold k whole records of `taille` bytes, and `d` gives the offsets of x, y and z
    // in each of them.
    for (std::size_t j = 0; j < k; ++j) {
        const unsigned char *r = bloc + j * taille;
        ajouter_point(objet, decoder(r + d[0]), decoder(r + d[1]), decoder(r + d[2]));
    }
}

void lire_binaire(flux_fichier &f, const entete_pcd &e, objet_lu &objet) {
    const std::uint64_t octets = e.points * e.taille_point; // below 2^60
    // Tested before anything is sized from the header: 1000 points of 16 bytes need 16000 bytes to
    // remain in the file. Bytes beyond that are left unread.
    if (octets > f.restants())
        throw erreur_conversion(illisible("fichier tronqué : " + std::to_string(e.points) +
                                          " points de " + std::to_string(e.taille_point) +
                                          " octets annoncés, " + std::to_string(f.restants()) +
                                          " octets de données"));
    reserver(objet, e.points);
    const std::vector<std::size_t> d = decalages(e);
    const champ &cx = e.champs[e.xyz[0]], &cy = e.champs[e.xyz[1]], &cz = e.champs[e.xyz[2]];
    const std::size_t dx = d[e.xyz[0]], dy = d[e.xyz[1]], dz = d[e.xyz[2]];
    auto flottant = [](const champ &c) { return c.type == 'F' && c.taille == 4; };
    // One coordinate of another type is enough to send all three through `valeur`.
    const bool flottants = flottant(cx) && flottant(cy) && flottant(cz);
    // Whole records only, so none straddles two blocks. With 16-byte records a block holds 262144
    // of them, and 600000 points are read as 262144, 262144 and 75712.
    const std::size_t par_bloc = std::max<std::size_t>(1, (std::size_t(4) << 20) / e.taille_point);
    std::vector<unsigned char> bloc(par_bloc * e.taille_point);
    for (std::uint64_t i = 0; i < e.points; i += par_bloc) {
        std::size_t k = std::size_t(std::min<std::uint64_t>(par_bloc, e.points - i));
        if (f.lire(bloc.data(), k * e.taille_point) != k * e.taille_point)
            throw erreur_conversion(illisible("fichier tronqué"));
        const std::size_t dxyz[3] = {dx, dy, dz};
        if (flottants)
            ajouter_enregistrements(
                bloc.data(), k, e.taille_point, dxyz,
                [](const unsigned char *o) {
                    float v;
                    std::memcpy(&v, o, 4);
                    return double(v);
                },
                objet);
        else
            for (std::size_t j = 0; j < k; ++j) {
                const unsigned char *r = bloc.data() + j * e.taille_point;
                ajouter_point(objet, valeur(r + dx, cx), valeur(r + dy, cy), valeur(r + dz, cz));
            }
    }
}

// LZF turns three bytes into 264 at most: a larger size announced is a lie.
const std::uint64_t expansion_lzf = 88;

void lire_compressees(flux_fichier &f, const entete_pcd &e, objet_lu &objet) {
    // Two 32-bit sizes come before the data, the compressed one first.
    unsigned char tailles[8];
    if (f.lire(tailles, 8) != 8)
        throw erreur_conversion(illisible("fichier tronqué : pas de tailles compressées"));
    std::uint32_t compresse, decompresse;
    std::memcpy(&compresse, tailles, 4);
    std::memcpy(&decompresse, tailles + 4, 4);
    // Kept in 64 bits: 300 million records of 16 bytes need 4.8 billion bytes, which the 32-bit
    // size cannot state, so such a file is refused instead of matching a wrapped product.
    const std::uint64_t attendu = e.points * e.taille_point;
    if (decompresse != attendu)
        throw erreur_conversion(illisible(std::to_string(decompresse) +
                                          " octets décompressés annoncés, il en faut " +
                                          std::to_string(attendu)));
    if (compresse > f.restants())
        throw erreur_conversion(illisible("fichier tronqué : " + std::to_string(compresse) +
                                          " octets compressés annoncés, " +
                                          std::to_string(f.restants()) + " présents"));
    // The ratio is 264 / 3 = 88, so 30 compressed bytes allow at most 30 × 88 + 8 = 2648. This
    // test and the one on the remaining bytes must stay ahead of the two allocations, which they
    // bound by the file's real size.
    if (decompresse > expansion_lzf * compresse + 8)
        throw erreur_conversion(illisible(std::to_string(compresse) +
                                          " octets compressés ne peuvent donner " +
                                          std::to_string(decompresse) + " octets"));
    // lzf_decompress returns 0 for an error, which could not be told from the 0 bytes expected
    // here.
    if (e.points == 0)
        return;
    std::vector<unsigned char> brut(compresse), clair(decompresse);
    if (f.lire(brut.data(), brut.size()) != brut.size())
        throw erreur_conversion(illisible("fichier tronqué"));
    // The result is the number of bytes written, so this catches data that ends short as well as
    // data that cannot be decoded.
    if (lzf_decompress(brut.data(), compresse, clair.data(), decompresse) != decompresse)
        throw erreur_conversion(illisible("données compressées corrompues"));
    std::vector<unsigned char>().swap(brut); // its memory given back before the points take theirs
    // The fields one after the other: field k's values start at n times the record's bytes
    // before it.
    reserver(objet, e.points);
    const std::vector<std::size_t> d = decalages(e);
    const unsigned char *v[3];
    std::size_t pas[3];
    for (int c = 0; c < 3; ++c) {
        const champ &ch = e.champs[e.xyz[c]];
        // The step from one point's value to the next within a field's block. It spans all COUNT
        // values, of which only the first is used.
        pas[c] = ch.taille * std::size_t(ch.compte);
        // With 100 points, a z that starts at byte 8 of the record has its block at byte 800.
        v[c] = clair.data() + std::size_t(e.points) * d[e.xyz[c]];
    }
    const champ &cx = e.champs[e.xyz[0]], &cy = e.champs[e.xyz[1]], &cz = e.champs[e.xyz[2]];
    auto flottant = [](const champ &c) { return c.type == 'F' && c.taille == 4; };
    if (flottant(cx) && flottant(cy) && flottant(cz)) {
        auto lu = [](const unsigned char *o) {
            float f;
            std::memcpy(&f, o, 4);
            return double(f);
        };
        for (std::size_t i = 0; i < e.points; ++i)
            ajouter_point(objet, lu(v[0] + i * pas[0]), lu(v[1] + i * pas[1]),
                          lu(v[2] + i * pas[2]));
        return;
    }
    for (std::size_t i = 0; i < e.points; ++i)
        ajouter_point(objet, valeur(v[0] + i * pas[0], cx), valeur(v[1] + i * pas[1], cy),
                      valeur(v[2] + i * pas[2], cz));
}

// A text line of the data: the values of every field, space-separated, x, y and z among them.
class ligne_ascii {
  public:
    // Turns field indices into word positions, which differ as soon as a COUNT exceeds 1: a field
    // of three values followed by x, y and z puts these at words 3, 4 and 5, and a line needs 6
    // words.
    explicit ligne_ascii(const entete_pcd &e) {
        std::size_t k = 0;
        for (std::size_t c = 0; c < e.champs.size(); ++c) {
            for (int a = 0; a < 3; ++a)
                if (e.xyz[a] == c)
                    rang[a] = k;
            k += std::size_t(e.champs[c].compte);
        }
        valeurs = k;
    }
    sorte_ligne operator()(std::string_view ligne, bool, double v[3]) const {
        std::size_t k = 0;
        std::string_view reste = ligne;
        for (std::string_view m = mot_suivant(reste); !m.empty(); m = mot_suivant(reste), ++k) {
            // The words of other fields are counted but not parsed, so whatever text they hold
            // cannot make a line fail.
            for (int a = 0; a < 3; ++a)
                if (rang[a] == k) {
                    // The number must take up the whole word: "1.5" is read, "1.5m" is refused.
                    const char *fin = nombre_au_debut(m.data(), m.data() + m.size(), v[a]);
                    if (fin != m.data() + m.size())
                        throw erreur_conversion("nombre illisible (« " +
                                                std::string(m.substr(0, 40)) + " »)");
                }
        }
        if (k == 0)
            return sorte_ligne::ligne_vide;
        // Only a shortage is an error; words beyond the last field are ignored.
        if (k < valeurs)
            throw erreur_conversion(std::to_string(k) + " valeurs, il en faut " +
                                    std::to_string(valeurs));
        return sorte_ligne::ligne_point;
    }

  private:
    std::size_t rang[3] = {0, 0, 0};
    std::size_t valeurs = 0;
};

} // namespace

objet_lu lire_pcd(const std::string &chemin, const suivi &avance) {
    objet_lu objet;
    entete_pcd e;
    {
        // The header is read first for all three encodings. The binary ones go on from the same
        // stream, just after DATA; for text, the end of this block closes the stream before
        // lire_lignes_de_points starts again from the path, with the byte position and line number
        // noted in the header.
        flux_fichier f(chemin, avance);
        e = lire_entete(f);
        if (e.codage == donnees::binaire)
            lire_binaire(f, e, objet);
        else if (e.codage == donnees::compressees)
            lire_compressees(f, e, objet);
        if (e.codage != donnees::ascii)
            return objet;
    }
    // Text data: the header's count bounds nothing here (the lines hold what they hold), it is
    // checked at the end.
    std::uint64_t lus =
        lire_lignes_de_points(chemin, e.position, e.lignes + 1, ligne_ascii(e), objet, avance);
    // Lines in excess are refused just as missing ones are.
    if (lus != e.points)
        throw erreur_conversion(illisible(std::to_string(e.points) + " points annoncés, " +
                                          std::to_string(lus) + " lignes de points"));
    return objet;
}

// Reads the header alone, without decompressing anything. Errors are swallowed because this is
// only an estimate: lire_pcd meets the same header error and reports its reason.
std::uint64_t memoire_annoncee_pcd(const std::string &chemin) {
    try {
        flux_fichier f(chemin, {});
        entete_pcd e = lire_entete(f);
        if (e.codage != donnees::compressees)
            return 0;
        const std::uint64_t decompresse = e.points * e.taille_point;
        // The remaining bytes still include the 8 of the two sizes, so this bound is slightly
        // looser than the one in lire_compressees and does not return 0 for a file accepted there.
        if (decompresse > expansion_lzf * f.restants() + 8)
            return 0; // refused when read
        // The decompressed block stays allocated while the points are built from it, so the two
        // amounts add up instead of the larger one counting alone.
        return decompresse + e.points * sizeof(point);
    } catch (const std::exception &) {
        return 0;
    }
}
