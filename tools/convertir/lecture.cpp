#include "lecture.h"

#include "erreur.h"
#include "lecteurs.h"

#include <open3d/geometry/PointCloud.h>
#include <open3d/io/PointCloudIO.h>
#include <open3d/utility/Logging.h>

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

const char *const formats_nuage[] = {"pcd", "xyz", "xyzn", "xyzrgb", "pts"};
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

// Ôte les séquences de couleur du terminal et les fins de ligne d'un message.
std::string nettoyer(const std::string &m) {
    std::string r;
    for (std::size_t i = 0; i < m.size(); ++i) {
        if (m[i] == '\x1b') {
            while (i < m.size() && !std::isalpha(static_cast<unsigned char>(m[i])))
                ++i;
            continue;
        }
        if (m[i] != '\n' && m[i] != '\r')
            r += m[i];
    }
    // Les messages d'Open3D commencent par « [Open3D WARNING] ».
    auto fin = r.find("] ");
    if (r.rfind("[Open3D", 0) == 0 && fin != std::string::npos)
        r.erase(0, fin + 2);
    return r;
}

// Open3D reports its failures through its logger, and the PLY library it uses writes its own on
// standard error. The logger's last message is kept; the library's first line is read back
// when standard error is a file that can be read (the isolated reading keeps it in one), so
// that the reason is one line instead of the library's chatter.
class messages_lecture {
  public:
    messages_lecture() {
        using namespace open3d::utility;
        Logger::GetInstance().SetPrintFunction([this](const std::string &m) { open3d = m; });
        SetVerbosityLevel(VerbosityLevel::Warning);
        std::fflush(stderr);
        struct stat etat;
        if (fstat(2, &etat) == 0 && S_ISREG(etat.st_mode))
            debut = lseek(2, 0, SEEK_CUR);
    }
    ~messages_lecture() { open3d::utility::Logger::GetInstance().ResetPrintFunction(); }
    std::string raison(const std::string &format) {
        std::string m = premiere_ligne_recueillie();
        if (m.empty())
            m = open3d;
        m = nettoyer(m);
        std::string r = "illisible au format " + format;
        return m.empty() ? r : r + " (" + m + ")";
    }

  private:
    std::string premiere_ligne_recueillie() {
        if (debut < 0)
            return "";
        std::fflush(stderr);
        char ligne[512];
        ssize_t n = pread(2, ligne, sizeof ligne - 1, debut);
        if (n <= 0)
            return "";
        std::string m(ligne, std::size_t(n));
        m = m.substr(0, m.find('\n'));
        if (m.rfind("RPly: ", 0) == 0)
            m.erase(0, 6);
        return m;
    }

    std::string open3d;
    off_t debut = -1;
};

std::string majuscules(std::string e) {
    for (char &c : e)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return e;
}

std::function<bool(double)> pour_cent(const suivi &avance) {
    return [avance](double p) {
        if (avance)
            avance(p / 100);
        return true;
    };
}

void copier_points_mesures(const std::vector<Eigen::Vector3d> &source, objet_lu &objet) {
    objet.sommets.reserve(source.size());
    for (const Eigen::Vector3d &v : source)
        ajouter_point(objet, v.x(), v.y(), v.z());
}

std::size_t lues_par_open3d = 0;

objet_lu lire_nuage(const std::string &chemin, const std::string &format, const suivi &avance) {
    ++lues_par_open3d;
    messages_lecture messages;
    open3d::geometry::PointCloud nuage;
    open3d::io::ReadPointCloudOption options(pour_cent(avance));
    options.format = format;
    if (!open3d::io::ReadPointCloud(chemin, nuage, options))
        throw erreur_conversion(messages.raison(majuscules(format)));
    objet_lu objet;
    copier_points_mesures(nuage.points_, objet);
    return objet;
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

std::size_t lectures_open3d() {
    return lues_par_open3d;
}

std::vector<std::string> fichiers_lus(const std::string &chemin) {
    std::vector<std::string> fichiers{chemin};
    if (extension(chemin) == "gltf" || extension(chemin) == "glb")
        for (std::string &f : fichiers_externes_gltf(chemin))
            fichiers.push_back(std::move(f));
    return fichiers;
}

objet_lu lire_objet(const std::string &chemin, const suivi &avance) {
    std::string e = extension(chemin);
    bool nuage = parmi(e, formats_nuage), maillage = parmi(e, formats_maillage) || e == "ply";
    if (!nuage && !maillage)
        throw erreur_conversion((e.empty() ? std::string("format inconnu (pas d'extension)")
                                           : "format inconnu (." + e + ")") +
                                " : ply, pcd, xyz, pts, obj, stl, off, gltf ou glb");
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
