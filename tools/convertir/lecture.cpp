#include "lecture.h"

#include "erreur.h"
#include "lecteurs.h"
#include "lecture_nuages.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char *const formats_nuage[] = {"pcd", "xyz", "xyzn", "xyzrgb", "pts", "las", "laz"};
const char *const formats_maillage[] = {"obj", "stl", "off", "gltf", "glb"};

std::string extension(const std::string &chemin) {
    std::string e = std::filesystem::path(chemin).extension().string();
    if (!e.empty())
        e.erase(0, 1);
    for (char &c : e)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return e;
}

template <std::size_t N> bool parmi(const std::string &e, const char *const (&liste)[N]) {
    return std::find_if(std::begin(liste), std::end(liste),
                        [&](const char *f) { return e == f; }) != std::end(liste);
}

void verifier_fichier(const std::string &chemin) {
    std::error_code code;
    auto etat = std::filesystem::status(chemin, code);
    if (!std::filesystem::exists(etat))
        throw erreur_conversion("fichier introuvable");
    if (std::filesystem::is_directory(etat))
        throw erreur_conversion("c'est un dossier, pas un fichier");
    std::ifstream essai(chemin, std::ios::binary);
    if (!essai)
        throw erreur_conversion(std::string("fichier illisible (") + std::strerror(errno) + ")");
    char octet;
    if (!essai.read(&octet, 1))
        throw erreur_conversion("fichier vide : aucun point");
}

std::string majuscules(std::string e) {
    for (char &c : e)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return e;
}

objet_lu lire_nuage(const std::string &chemin, const std::string &format, const suivi &avance) {
    if (format == "las" || format == "laz")
        return lire_las(chemin, avance);
    if (format == "pcd")
        return lire_pcd(chemin, avance);
    if (format == "pts")
        return lire_pts(chemin, avance);
    return lire_xyz(chemin, avance);
}

objet_lu lire_maillage(const std::string &chemin, const std::string &format, const suivi &avance) {
    if (format == "obj")
        return lire_obj(chemin, avance);
    if (format == "off")
        return lire_off(chemin, avance);
    if (format == "stl")
        return lire_stl(chemin, avance);
    if (format == "gltf" || format == "glb")
        return lire_gltf(chemin, avance);
    return lire_ply(chemin, avance);
}

// Brings a mesh's vertices to the middle of their box, which becomes the object's origin: the
// sampling then works on small coordinates, and a mesh far from its source's origin (map
// coordinates) is sampled exactly as the same mesh near it.
void ramener_pres_de_l_origine(objet_lu &objet) {
    if (objet.sommets.empty())
        return;
    point bas = objet.sommets[0], haut = bas;
    for (const point &p : objet.sommets) {
        bas = {std::min(bas.x, p.x), std::min(bas.y, p.y), std::min(bas.z, p.z)};
        haut = {std::max(haut.x, p.x), std::max(haut.y, p.y), std::max(haut.z, p.z)};
    }
    point o{bas.x / 2 + haut.x / 2, bas.y / 2 + haut.y / 2, bas.z / 2 + haut.z / 2};
    for (point &p : objet.sommets)
        p = {p.x - o.x, p.y - o.y, p.z - o.z};
    objet.origine = o;
}

} // namespace

std::uint64_t memoire_annoncee(const std::string &chemin) {
    return extension(chemin) == "pcd" ? memoire_annoncee_pcd(chemin) : 0;
}

std::vector<std::string> fichiers_lus(const std::string &chemin) {
    std::vector<std::string> fichiers{chemin};
    if (extension(chemin) == "gltf" || extension(chemin) == "glb")
        for (std::string &f : fichiers_externes_gltf(chemin))
            fichiers.push_back(std::move(f));
    return fichiers;
}

bool format_lu(const std::string &chemin) {
    const std::string e = extension(chemin);
    return parmi(e, formats_nuage) || parmi(e, formats_maillage) || e == "ply";
}

objet_lu lire_objet(const std::string &chemin, const suivi &avance) {
    std::string e = extension(chemin);
    bool nuage = parmi(e, formats_nuage), maillage = parmi(e, formats_maillage) || e == "ply";
    if (!nuage && !maillage)
        throw erreur_conversion((e.empty() ? std::string("format inconnu (pas d'extension)")
                                           : "format inconnu (." + e + ")") +
                                " : ply, pcd, xyz, pts, las, obj, stl, off, gltf ou glb");
    verifier_fichier(chemin);

    objet_lu objet;
    try {
        objet = nuage ? lire_nuage(chemin, e, avance) : lire_maillage(chemin, e, avance);
    } catch (const erreur_conversion &) {
        throw;
    } catch (const std::exception &ex) {
        throw erreur_conversion("illisible au format " + majuscules(e) + " (" + ex.what() + ")");
    }
    // Un PLY sans face est un nuage de points.
    if (e == "ply" && objet.faces.empty())
        objet.maillage = false;
    if (objet.maillage && objet.faces.empty())
        throw erreur_conversion("maillage sans face");
    if (objet.sommets.empty())
        throw erreur_conversion(objet.sans_mesure
                                    ? "aucun point mesuré : " + std::to_string(objet.sans_mesure) +
                                          " points sans mesure (NaN)"
                                    : std::string("aucun point"));
    if (objet.maillage)
        ramener_pres_de_l_origine(objet);
    return objet;
}
