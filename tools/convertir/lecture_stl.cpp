// STL, binary or text. A binary file is an 80-byte header, a 32-bit count and 50 bytes a facet;
// a text file starts with "solid" but so do many binary ones: the size that the count implies
// decides. Vertices are not shared between facets, and none is needed to sample the surface.
#include "erreur.h"
#include "flux.h"
#include "lecteurs.h"
#include "triangulation.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace {

std::uint32_t entier_le(const unsigned char *o) {
    return std::uint32_t(o[0]) | std::uint32_t(o[1]) << 8 | std::uint32_t(o[2]) << 16 |
           std::uint32_t(o[3]) << 24;
}

double reel_le(const unsigned char *o) {
    std::uint32_t bits = entier_le(o);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

bool egal_sans_casse(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

objet_lu binaire(flux_fichier &f, std::uint64_t facettes) {
    const std::uint64_t presentes = f.restants() / 50;
    if (presentes < facettes)
        throw erreur_conversion("fichier tronqué : " + std::to_string(facettes) +
                                " facettes annoncées, " + std::to_string(presentes) + " présentes");
    objet_lu objet;
    objet.maillage = true;
    objet.sommets.reserve(std::size_t(3 * std::min(facettes, plafond_reserve)));
    objet.faces.reserve(std::size_t(std::min(facettes, plafond_reserve)));
    unsigned char facette[50];
    bool plates = false;
    for (std::uint64_t k = 0; k < facettes; ++k) {
        if (f.lire(facette, sizeof facette) != sizeof facette)
            throw erreur_conversion("fichier tronqué à la facette " + std::to_string(k + 1));
        double c[9];
        for (int i = 0; i < 9; ++i) {
            c[i] = reel_le(facette + 12 + 4 * i); // after the normal
            if (!std::isfinite(c[i]))
                throw erreur_conversion("coordonnée non finie au point " +
                                        std::to_string(3 * k + std::uint64_t(i / 3) + 1));
        }
        // A facet without area adds nothing to the surface: it is not kept, so that a file of
        // zeros costs no memory.
        double u[3] = {c[3] - c[0], c[4] - c[1], c[5] - c[2]};
        double v[3] = {c[6] - c[0], c[7] - c[1], c[8] - c[2]};
        if (u[1] * v[2] - u[2] * v[1] == 0 && u[2] * v[0] - u[0] * v[2] == 0 &&
            u[0] * v[1] - u[1] * v[0] == 0) {
            plates = true;
            continue;
        }
        std::uint32_t premier = std::uint32_t(objet.sommets.size());
        for (int s = 0; s < 3; ++s)
            ajouter_sommet(objet, c[3 * s], c[3 * s + 1], c[3 * s + 2]);
        objet.faces.push_back({premier, premier + 1, premier + 2});
    }
    if (objet.faces.empty() && plates)
        throw erreur_conversion("objet dégénéré : toutes ses faces ont une aire nulle");
    return objet;
}

objet_lu texte(flux_fichier &f) {
    objet_lu objet;
    objet.maillage = true;
    std::vector<std::uint32_t> boucle;
    bool dans_boucle = false;
    std::string_view l;
    while (f.ligne(l)) {
        std::string_view reste = l;
        std::string_view mot = mot_suivant(reste);
        std::string ici = a_la_ligne(f.numero_ligne());
        if (egal_sans_casse(mot, "vertex")) {
            if (!dans_boucle)
                throw erreur_conversion(ici + "sommet hors d'une boucle « outer loop »");
            if (objet.sommets.size() >= 0xFFFFFFFFu)
                throw erreur_conversion("plus de 4294967295 sommets");
            double c[3];
            for (double &v : c)
                if (!en_reel(mot_suivant(reste), v))
                    throw erreur_conversion(ici + "sommet illisible");
            boucle.push_back(std::uint32_t(objet.sommets.size()));
            ajouter_sommet(objet, c[0], c[1], c[2]);
        } else if (egal_sans_casse(mot, "outer")) {
            dans_boucle = true;
            boucle.clear();
        } else if (egal_sans_casse(mot, "endloop")) {
            if (boucle.size() < 3)
                throw erreur_conversion(ici + "facette de moins de trois sommets");
            trianguler(objet.sommets, boucle.data(), boucle.size(), objet.faces);
            dans_boucle = false;
        } else if (!mot.empty() && !egal_sans_casse(mot, "facet") &&
                   !egal_sans_casse(mot, "endfacet") && !egal_sans_casse(mot, "solid") &&
                   !egal_sans_casse(mot, "endsolid")) {
            throw erreur_conversion(ici + "mot inattendu en STL texte");
        }
    }
    if (dans_boucle)
        throw erreur_conversion("fichier tronqué : boucle « outer loop » non fermée");
    return objet;
}

} // namespace

objet_lu lire_stl(const std::string &chemin, const suivi &avance) {
    flux_fichier f(chemin, avance);
    unsigned char entete[84];
    std::size_t n = f.lire(entete, sizeof entete);
    const bool solid =
        n >= 5 &&
        egal_sans_casse(std::string_view(reinterpret_cast<const char *>(entete), 5), "solid");
    if (n == sizeof entete) {
        std::uint64_t facettes = entier_le(entete + 80);
        // The facets the count announces fit in the file (some exporters pad it): binary, even
        // when the header says "solid". A text file's bytes 80 to 83 are text, at least 0x09
        // each: read as a count, they would need 7.5 GB of facets.
        if (!solid || f.restants() >= 50 * facettes)
            return binaire(f, facettes);
    }
    if (!solid)
        throw erreur_conversion("ni STL binaire (moins de 84 octets) ni STL texte (« solid »)");
    flux_fichier g(chemin, avance);
    return texte(g);
}
