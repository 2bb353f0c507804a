// The converter on generated scans in every cloud format it reads, against what reading the
// same file costs: for each format and size, the whole command held to two processors (median
// of 5 runs, peak memory of its processes) and a bare one-core parse of the file (from_chars on
// each line of a text, the floats of a binary file turned into doubles, LZF then the floats for
// a compressed PCD), which is the least any reader pays.
//
//   convertir_formats                  the sizes of OBJET3D_BENCH_TAILLES (100000 by default)
//   convertir_formats --generer DOSSIER   the files alone, for bench/pairs.sh
//
// OBJET3D_BENCH_TAILLES="100000,1000000,10000000,30000000" asks for the large sizes;
// OBJET3D_BENCH_COEURS="a,b" picks the two processors (0 and 1 by default);
// OBJET3D_BENCH_FORMATS="ply,xyz" keeps some formats only. The files go to a scratch folder
// that is removed at the end.
#include <lzf.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using horloge = std::chrono::steady_clock;
const int essais = 5;

struct format {
    const char *nom, *extension, *libelle;
};
const format formats[] = {
    {"ply", "ply", "PLY binaire"},
    {"xyz", "xyz", "XYZ"},
    {"pcd_ascii", "pcd", "PCD ascii"},
    {"pcd_binaire", "pcd", "PCD binaire"},
    {"pcd_compresse", "pcd", "PCD compressé"},
    {"pts", "pts", "PTS"},
};

// A scan-like cloud, point i of n: a sphere of radius 2 metres, nine tenths of its points on a
// quarter of it, as a scanner standing on one side would leave it.
void point_du_scan(std::size_t i, std::size_t n, float v[3]) {
    std::size_t dense = n * 9 / 10;
    bool d = i < dense;
    double k = double(d ? i : i - dense) + 0.5, total = double(d ? dense : n - dense);
    double z = d ? 1 - 0.5 * k / total : 1 - 2 * k / total;
    double r = std::sqrt(std::max(0.0, 1 - z * z)), a = double(i) * 2.399963229728653;
    v[0] = float(2 * r * std::cos(a));
    v[1] = float(2 * r * std::sin(a));
    v[2] = float(2 * z);
}

// Writes text through a large buffer: the files of 30 million points are written in seconds.
class ecrivain {
  public:
    explicit ecrivain(const std::string &chemin) : f(std::fopen(chemin.c_str(), "wb")) {
        if (f == nullptr) {
            std::perror(chemin.c_str());
            std::exit(1);
        }
        tampon.reserve(1 << 22);
    }
    ~ecrivain() {
        vider();
        std::fclose(f);
    }
    void texte(const char *t) { tampon.append(t); }
    void octets(const void *p, std::size_t n) {
        tampon.append(static_cast<const char *>(p), n);
        if (tampon.size() > (1 << 22))
            vider();
    }
    // A coordinate as "%.6f" writes it.
    void nombre(float v) {
        char t[48];
        auto r = std::to_chars(t, t + sizeof t, double(v), std::chars_format::fixed, 6);
        tampon.append(t, r.ptr);
    }
    void fin_de_ligne() {
        tampon.push_back('\n');
        if (tampon.size() > (1 << 22))
            vider();
    }

  private:
    void vider() {
        std::fwrite(tampon.data(), 1, tampon.size(), f);
        tampon.clear();
    }
    std::FILE *f;
    std::string tampon;
};

std::string entete_pcd(std::size_t n, const char *champs, const char *tailles, const char *types,
                       const char *comptes, const char *donnees) {
    return std::string("# .PCD v0.7 - Point Cloud Data file format\nVERSION 0.7\nFIELDS ") +
           champs + "\nSIZE " + tailles + "\nTYPE " + types + "\nCOUNT " + comptes + "\nWIDTH " +
           std::to_string(n) + "\nHEIGHT 1\nVIEWPOINT 0 0 0 1 0 0 0\nPOINTS " + std::to_string(n) +
           "\nDATA " + donnees + "\n";
}

// The file of n points in a format, as the programs that make such files write them: PLY and
// binary PCD hold floats x y z, the texts six decimals, the ascii PCD and PTS an intensity too.
void ecrire(const std::string &chemin, const format &f, std::size_t n) {
    ecrivain e(chemin);
    const std::string nom = f.nom;
    float v[3];
    if (nom == "ply") {
        e.texte(("ply\nformat binary_little_endian 1.0\nelement vertex " + std::to_string(n) +
                 "\nproperty float x\nproperty float y\nproperty float z\nend_header\n")
                    .c_str());
        for (std::size_t i = 0; i < n; ++i) {
            point_du_scan(i, n, v);
            e.octets(v, sizeof v);
        }
    } else if (nom == "pcd_binaire") {
        e.texte(entete_pcd(n, "x y z", "4 4 4", "F F F", "1 1 1", "binary").c_str());
        for (std::size_t i = 0; i < n; ++i) {
            point_du_scan(i, n, v);
            e.octets(v, sizeof v);
        }
    } else if (nom == "pcd_compresse") {
        // Every x, then every y, then every z, compressed in one piece.
        e.texte(entete_pcd(n, "x y z", "4 4 4", "F F F", "1 1 1", "binary_compressed").c_str());
        std::vector<float> clair(3 * n);
        for (std::size_t i = 0; i < n; ++i) {
            point_du_scan(i, n, v);
            for (int a = 0; a < 3; ++a)
                clair[std::size_t(a) * n + i] = v[a];
        }
        const unsigned taille = unsigned(clair.size() * sizeof(float));
        std::vector<char> compresse(taille + taille / 16 + 64);
        unsigned c =
            lzf_compress(clair.data(), taille, compresse.data(), unsigned(compresse.size()));
        std::uint32_t tailles[2] = {c, taille};
        e.octets(tailles, sizeof tailles);
        e.octets(compresse.data(), c);
    } else {
        bool intensite = nom != "xyz";
        if (nom == "pcd_ascii")
            e.texte(
                entete_pcd(n, "x y z intensity", "4 4 4 4", "F F F F", "1 1 1 1", "ascii").c_str());
        else if (nom == "pts")
            e.texte((std::to_string(n) + "\n").c_str());
        for (std::size_t i = 0; i < n; ++i) {
            point_du_scan(i, n, v);
            for (int a = 0; a < 3; ++a) {
                if (a > 0)
                    e.texte(" ");
                e.nombre(v[a]);
            }
            if (intensite)
                e.texte(" 0.5");
            e.fin_de_ligne();
        }
    }
}

// --- The bare parse, on one core: the least that reading the file costs. -------------------

// The bytes of the file past its header's last line `marque` ("end_header", "DATA ..."), or
// the first line for PTS.
std::size_t apres_entete(std::FILE *f, const char *marque) {
    char ligne[512];
    std::size_t lus = 0;
    while (std::fgets(ligne, sizeof ligne, f)) {
        lus += std::strlen(ligne);
        if (std::strncmp(ligne, marque, std::strlen(marque)) == 0)
            break;
    }
    return lus;
}

double lecture_texte(std::FILE *f) {
    std::vector<char> tampon(std::size_t(16) << 20);
    std::size_t garde = 0;
    double somme = 0;
    for (;;) {
        std::size_t n = std::fread(tampon.data() + garde, 1, tampon.size() - garde, f);
        std::size_t plein = garde + n;
        const char *p = tampon.data(), *fin = p + plein;
        const char *dernier = n == 0 ? fin : static_cast<const char *>(memrchr(p, '\n', plein));
        if (dernier == nullptr)
            dernier = fin;
        const char *limite = n == 0 ? fin : dernier + 1;
        while (p < limite) {
            const char *nl =
                static_cast<const char *>(std::memchr(p, '\n', std::size_t(limite - p)));
            const char *fl = nl ? nl : limite;
            for (int a = 0; a < 3 && p < fl; ++a) {
                double v;
                auto r = std::from_chars(p, fl, v);
                somme += v;
                p = r.ptr;
                while (p < fl && *p == ' ')
                    ++p;
            }
            p = nl ? nl + 1 : limite;
        }
        if (n == 0)
            return somme;
        garde = std::size_t(fin - limite);
        std::memmove(tampon.data(), limite, garde);
    }
}

double lecture_binaire(std::FILE *f) {
    std::vector<float> tampon(std::size_t(3) << 20);
    double somme = 0;
    std::size_t n;
    while ((n = std::fread(tampon.data(), sizeof(float), tampon.size(), f)) > 0)
        for (std::size_t i = 0; i < n; ++i)
            somme += double(tampon[i]);
    return somme;
}

double lecture_compressee(std::FILE *f) {
    std::uint32_t tailles[2];
    if (std::fread(tailles, sizeof tailles, 1, f) != 1)
        return 0;
    std::vector<char> compresse(tailles[0]);
    std::vector<float> clair(tailles[1] / sizeof(float));
    if (std::fread(compresse.data(), 1, compresse.size(), f) != compresse.size())
        return 0;
    lzf_decompress(compresse.data(), tailles[0], clair.data(), tailles[1]);
    double somme = 0;
    for (float v : clair)
        somme += double(v);
    return somme;
}

double lecture_nue(const std::string &chemin, const format &fmt) {
    std::FILE *f = std::fopen(chemin.c_str(), "rb");
    const std::string nom = fmt.nom;
    double s;
    if (nom == "ply") {
        apres_entete(f, "end_header");
        s = lecture_binaire(f);
    } else if (nom == "xyz") {
        s = lecture_texte(f);
    } else if (nom == "pts") {
        apres_entete(f, "");
        s = lecture_texte(f);
    } else {
        apres_entete(f, "DATA");
        s = nom == "pcd_ascii"     ? lecture_texte(f)
            : nom == "pcd_binaire" ? lecture_binaire(f)
                                   : lecture_compressee(f);
    }
    std::fclose(f);
    return s;
}

// --- The command. --------------------------------------------------------------------------

cpu_set_t deux_coeurs(std::string &noms) {
    int a = 0, b = 1;
    if (const char *choix = std::getenv("OBJET3D_BENCH_COEURS"))
        std::sscanf(choix, "%d,%d", &a, &b);
    noms = std::to_string(a) + "," + std::to_string(b);
    cpu_set_t deux;
    CPU_ZERO(&deux);
    CPU_SET(a, &deux);
    CPU_SET(b, &deux);
    return deux;
}

struct mesure {
    double secondes, memoire_mo;
};

// One run of the converter on the two processors: wall time and the peak resident memory of
// the command and its reading child; a negative time when it failed.
mesure commande(const std::string &entree, const std::string &sortie, const cpu_set_t &coeurs) {
    auto t0 = horloge::now();
    pid_t pid = fork();
    if (pid == 0) {
        sched_setaffinity(0, sizeof coeurs, &coeurs);
        int nul = open("/dev/null", O_WRONLY);
        dup2(nul, 2);
        execl(OUTIL_CONVERTIR, OUTIL_CONVERTIR, entree.c_str(), sortie.c_str(), (char *)nullptr);
        _exit(127);
    }
    int etat = 0;
    rusage usage{};
    wait4(pid, &etat, 0, &usage);
    double s = std::chrono::duration<double>(horloge::now() - t0).count();
    if (!WIFEXITED(etat) || WEXITSTATUS(etat) != 0)
        return {-1, 0};
    return {s, double(usage.ru_maxrss) / 1024};
}

double mediane(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::vector<std::size_t> tailles_voulues() {
    const char *t = std::getenv("OBJET3D_BENCH_TAILLES");
    std::string texte = t != nullptr && *t != '\0' ? t : "100000";
    std::vector<std::size_t> tailles;
    for (const char *p = texte.c_str(); *p != '\0';) {
        char *fin;
        unsigned long long n = std::strtoull(p, &fin, 10);
        if (fin == p || n < 10000 || n > 200000000ull) {
            std::fprintf(stderr,
                         "OBJET3D_BENCH_TAILLES : « %s » : des nombres de points de "
                         "10000 à 200000000, séparés par des virgules\n",
                         texte.c_str());
            std::exit(2);
        }
        tailles.push_back(std::size_t(n));
        p = *fin == ',' ? fin + 1 : fin;
    }
    return tailles;
}

bool format_voulu(const format &f) {
    const char *choix = std::getenv("OBJET3D_BENCH_FORMATS");
    if (choix == nullptr || *choix == '\0')
        return true;
    std::string liste = std::string(",") + choix + ",";
    return liste.find(std::string(",") + f.nom + ",") != std::string::npos;
}

std::string nom_de_fichier(const std::string &dossier, const format &f, std::size_t n) {
    return dossier + "/scan" + std::to_string(n) + "_" + f.nom + "." + f.extension;
}

int generer(const std::string &dossier) {
    std::filesystem::create_directories(dossier);
    for (std::size_t n : tailles_voulues())
        for (const format &f : formats)
            if (format_voulu(f))
                ecrire(nom_de_fichier(dossier, f, n), f, n);
    return 0;
}

void entete_du_tableau(const std::string &coeurs) {
    utsname u{};
    uname(&u);
    char date[64];
    std::time_t t = std::time(nullptr);
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M UTC", std::gmtime(&t));
    double charge[3] = {0, 0, 0};
    getloadavg(charge, 3);
    std::printf("# %s, %s %s, %ld processeurs, charge %.1f ; commande sur les processeurs %s, "
                "médiane de %d\n",
                date, u.sysname, u.machine, sysconf(_SC_NPROCESSORS_ONLN), charge[0],
                coeurs.c_str(), essais);
    std::printf("%-15s %10s %9s %9s %9s %9s\n", "format", "points", "commande", "pic_Mo", "lecture",
                "rapport");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 3 && std::strcmp(argv[1], "--generer") == 0)
        return generer(argv[2]);
    if (argc != 1) {
        std::fprintf(stderr, "usage : %s [--generer DOSSIER]\n", argv[0]);
        return 2;
    }
    const std::vector<std::size_t> tailles = tailles_voulues();
    char modele[] = "/tmp/objet3d_formats_XXXXXX";
    const char *d = mkdtemp(modele);
    if (d == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string dossier = d, sortie = dossier + "/voiture1.txt";
    std::string noms;
    const cpu_set_t coeurs = deux_coeurs(noms);
    // The bare parse on the first of the two, the command on both.
    cpu_set_t un;
    CPU_ZERO(&un);
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &coeurs)) {
            CPU_SET(c, &un);
            break;
        }
    sched_setaffinity(0, sizeof un, &un);
    entete_du_tableau(noms);
    int statut = 0;
    for (std::size_t n : tailles)
        for (const format &f : formats) {
            if (!format_voulu(f))
                continue;
            const std::string entree = nom_de_fichier(dossier, f, n);
            ecrire(entree, f, n);
            std::vector<double> ours, nue;
            double memoire = 0;
            // Interleaved, so that a change of the machine's load falls on both alike.
            for (int k = 0; k < essais; ++k) {
                mesure m = commande(entree, sortie, coeurs);
                if (m.secondes < 0) {
                    std::fprintf(stderr, "%s : la conversion a échoué\n", entree.c_str());
                    statut = 1;
                    break;
                }
                ours.push_back(m.secondes);
                memoire = std::max(memoire, m.memoire_mo);
                auto t0 = horloge::now();
                volatile double s = lecture_nue(entree, f);
                (void)s;
                nue.push_back(std::chrono::duration<double>(horloge::now() - t0).count());
            }
            std::filesystem::remove(entree);
            if (ours.size() < essais)
                continue;
            double c = mediane(ours), l = mediane(nue);
            // The width in characters, the accents taking two bytes.
            int largeur = 15;
            for (const char *p = f.libelle; *p != '\0'; ++p)
                largeur += (*p & 0xc0) == 0x80;
            std::printf("%-*s %10zu %8.3fs %9.0f %8.3fs %9.2f\n", largeur, f.libelle, n, c, memoire,
                        l, c / l);
            std::fflush(stdout);
        }
    std::filesystem::remove_all(dossier);
    return statut;
}
