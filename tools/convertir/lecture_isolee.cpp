#include "lecture_isolee.h"

#include "erreur.h"
#include "lecture.h"
#include "progression.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <new>
#include <poll.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using horloge = std::chrono::steady_clock;

std::string nature(mode_t mode) {
    if (S_ISDIR(mode))
        return "c'est un dossier, pas un fichier";
    if (S_ISFIFO(mode))
        return "c'est un tube nommé, pas un fichier";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "c'est un périphérique, pas un fichier";
    if (S_ISSOCK(mode))
        return "c'est une socket, pas un fichier";
    return "ce n'est pas un fichier ordinaire";
}

[[noreturn]] void introuvable_ou_illisible(int erreur) {
    if (erreur == ENOENT || erreur == ENOTDIR)
        throw erreur_conversion("fichier introuvable");
    throw erreur_conversion(std::string("fichier illisible (") + std::strerror(erreur) + ")");
}

// A sparse file's holes read as zeros but hold nothing: the blocks it really has count, unless
// the file system reports none at all.
std::uint64_t contenu_reel(const struct stat &e) {
    std::uint64_t taille = std::uint64_t(e.st_size), blocs = std::uint64_t(e.st_blocks) * 512;
    return e.st_blocks > 0 && blocs < taille ? blocs : taille;
}

// A field of /proc in kB ("VmData:   1234 kB"), in bytes; 0 when it is not there.
std::uint64_t champ_proc(const char *fichier, const std::string &cle) {
    std::ifstream f(fichier);
    std::string ligne;
    while (std::getline(f, ligne))
        if (ligne.rfind(cle, 0) == 0)
            return std::strtoull(ligne.c_str() + cle.size(), nullptr, 10) * 1024;
    return 0;
}

// The data the process holds now (VmData), which the child's limit comes on top of: a build
// with AddressSanitizer holds terabytes of shadow there before reading anything.
std::uint64_t donnees_actuelles() {
    return champ_proc("/proc/self/status", "VmData:");
}

unsigned coeurs_permis() {
    cpu_set_t permis;
    if (sched_getaffinity(0, sizeof permis, &permis) == 0 && CPU_COUNT(&permis) > 0)
        return unsigned(CPU_COUNT(&permis));
    return 1;
}

// What the child sends before the points.
struct entete {
    std::uint64_t refus; // 1: `message` is the reason, nothing follows it
    std::uint64_t points, sans_mesure, message;
    point origine; // where the points' zero lies in the source
};

volatile std::sig_atomic_t memoire_epuisee = 0;

void plus_de_memoire() {
    memoire_epuisee = 1;
    std::set_new_handler(nullptr);
    throw std::bad_alloc();
}

bool ecrire_tout(int fd, const void *donnees, std::size_t n) {
    const char *p = static_cast<const char *>(donnees);
    while (n > 0) {
        ssize_t k = write(fd, p, n);
        if (k < 0 && errno == EINTR)
            continue;
        if (k <= 0)
            return false;
        p += k;
        n -= std::size_t(k);
    }
    return true;
}

std::string megaoctets(std::uint64_t octets) {
    return std::to_string(octets >> 20) + " Mo";
}

std::string secondes_texte(double s) {
    char t[32];
    std::snprintf(t, sizeof t, "%g s", s);
    return t;
}

// The memory the machine can still give (MemAvailable), 0 when it does not say.
std::uint64_t memoire_disponible() {
    return champ_proc("/proc/meminfo", "MemAvailable:");
}

[[noreturn]] void enfant(const entree_verifiee &entree, const limites_lecture &limites,
                         int resultat, int erreurs, bool barre, const travail_sur_objet &travail) {
    // Interrupted, the child ends as the converter does; a signal ignored when the converter
    // started (nohup) stays ignored.
    for (int s : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction a;
        if (sigaction(s, nullptr, &a) == 0 && a.sa_handler != SIG_IGN)
            std::signal(s, SIG_DFL);
    }
    // The bar's copy of the terminal is taken before standard error goes to the keeping file.
    progression lecture("lecture", barre);
    if (erreurs >= 0)
        dup2(erreurs, 2);

    rlimit r;
    r.rlim_cur = r.rlim_max = rlim_t(donnees_actuelles() + limites.memoire);
    setrlimit(RLIMIT_DATA, &r);
    // The kept standard error is bounded too; past it, writes fail instead of killing.
    std::signal(SIGXFSZ, SIG_IGN);
    r.rlim_cur = r.rlim_max = 16u << 20;
    setrlimit(RLIMIT_FSIZE, &r);
    // The processor time of all its threads, a second bound should the wall clock's fail.
    r.rlim_cur = rlim_t(std::ceil(limites.secondes * coeurs_permis())) + 1;
    r.rlim_max = r.rlim_cur + 5;
    setrlimit(RLIMIT_CPU, &r);
    std::set_new_handler(plus_de_memoire);

    entete e{};
    std::string message;
    points_lus lus;
    struct stat maintenant;
    if (stat(entree.chemin.c_str(), &maintenant) != 0 || maintenant.st_dev != entree.etat.st_dev ||
        maintenant.st_ino != entree.etat.st_ino) {
        message = "le fichier a changé pendant la lecture";
    } else {
        try {
            lus = lire_puis_travailler(
                entree.chemin, [&](double f) { lecture.avancer(f); },
                [&](objet_lu &objet) {
                    lecture.finir();
                    return travail(objet);
                });
            e.sans_mesure = lus.sans_mesure;
            e.origine = lus.origine;
        } catch (const erreur_conversion &ex) {
            message = ex.what();
        } catch (const std::bad_alloc &ex) {
            message = std::string("illisible (") + ex.what() + ")";
        }
        if (memoire_epuisee)
            message =
                "illisible (la lecture a dépassé " + megaoctets(limites.memoire) + " de mémoire)";
    }
    lecture.finir();
    if (!message.empty()) {
        message = abrege(message);
        e.refus = 1;
        e.message = message.size();
        bool envoye = ecrire_tout(resultat, &e, sizeof e) &&
                      ecrire_tout(resultat, message.data(), message.size());
        _exit(envoye ? 0 : 1);
    }
    e.points = lus.points.size();
    bool envoye = ecrire_tout(resultat, &e, sizeof e) &&
                  ecrire_tout(resultat, lus.points.data(), e.points * sizeof(point));
    _exit(envoye ? 0 : 1);
}

// Reads the child's answer, giving up at `fin`.
class reponse {
  public:
    reponse(int fd, horloge::time_point fin) : fd(fd), fin(fin) {}
    bool lire(void *destination, std::size_t n) {
        char *p = static_cast<char *>(destination);
        while (n > 0) {
            auto reste =
                std::chrono::duration_cast<std::chrono::milliseconds>(fin - horloge::now());
            if (reste.count() <= 0) {
                hors_delai = true;
                return false;
            }
            pollfd attente{fd, POLLIN, 0};
            int pret = poll(&attente, 1, int(std::min<long long>(reste.count() + 1, 1 << 30)));
            if (pret < 0 && errno == EINTR)
                continue;
            if (pret == 0)
                continue; // the deadline is checked above
            ssize_t k = read(fd, p, n);
            if (k < 0 && errno == EINTR)
                continue;
            if (k <= 0)
                return false;
            p += k;
            n -= std::size_t(k);
        }
        return true;
    }
    bool hors_delai = false;

  private:
    int fd;
    horloge::time_point fin;
};

// What the child wrote on its standard error, passed on to ours (a sanitizer's report, an
// abort's message), a bounded amount of it.
void transmettre(int erreurs) {
    if (erreurs < 0)
        return;
    char tampon[65536];
    ssize_t n = pread(erreurs, tampon, sizeof tampon, 0);
    if (n > 0) {
        std::fflush(stderr);
        ecrire_tout(2, tampon, std::size_t(n));
        if (tampon[n - 1] != '\n')
            ecrire_tout(2, "\n", 1);
    }
}

} // namespace

entree_verifiee verifier_entree(const std::string &chemin) {
    entree_verifiee e{chemin, {}};
    if (stat(chemin.c_str(), &e.etat) != 0)
        introuvable_ou_illisible(errno);
    if (!S_ISREG(e.etat.st_mode))
        throw erreur_conversion(nature(e.etat.st_mode));
    // Checked again on what was opened, without blocking: the name may have changed in between.
    int fd = open(chemin.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        introuvable_ou_illisible(errno);
    struct stat ouvert;
    int ok = fstat(fd, &ouvert);
    close(fd);
    if (ok != 0)
        introuvable_ou_illisible(errno);
    if (!S_ISREG(ouvert.st_mode))
        throw erreur_conversion(nature(ouvert.st_mode));
    if (ouvert.st_dev != e.etat.st_dev || ouvert.st_ino != e.etat.st_ino)
        throw erreur_conversion("le fichier a changé pendant la lecture");
    e.etat = ouvert;
    if (e.etat.st_size == 0)
        throw erreur_conversion("fichier vide : aucun point");
    return e;
}

limites_lecture limites_pour(const entree_verifiee &entree) {
    std::uint64_t contenu = contenu_reel(entree.etat);
    for (const std::string &autre : fichiers_lus(entree.chemin)) {
        struct stat e;
        if (autre != entree.chemin && stat(autre.c_str(), &e) == 0 && S_ISREG(e.st_mode))
            contenu += contenu_reel(e);
    }
    // The readers hold the points twice at most, as doubles: eight times a binary file's content
    // covers every format, and the floor the start.
    limites_lecture l{(512ull << 20) + 8 * contenu, 10 + double(contenu) / 2e6};
    l.memoire += memoire_annoncee(entree.chemin); // a compressed PCD's data, decompressed
    // Never more than the machine has: past it, the reading would push the rest into swap.
    const std::uint64_t disponible = memoire_disponible();
    if (disponible > 0)
        l.memoire = std::min(l.memoire, disponible);
    // Shortened by the tests, which need a read to outlast its limit.
    if (const char *force = std::getenv("OBJET3D_LECTURE_SECONDES")) {
        char *fin = nullptr;
        double s = std::strtod(force, &fin);
        if (fin != force && *fin == '\0' && s > 0 && s < 1e6)
            l.secondes = s;
    }
    return l;
}

points_lus lire_objet_isole(const entree_verifiee &entree, const limites_lecture &limites,
                            bool barre, const travail_sur_objet &travail) {
    int tube[2];
    if (pipe2(tube, O_CLOEXEC) != 0)
        throw erreur_conversion(std::string("lecture impossible (") + std::strerror(errno) + ")");
    fcntl(tube[0], F_SETPIPE_SZ, 1 << 20);
    int erreurs = memfd_create("convertir_objet-erreurs", MFD_CLOEXEC);
    std::fflush(stdout);
    std::fflush(stderr);
    auto fin = horloge::now() + std::chrono::duration_cast<horloge::duration>(
                                    std::chrono::duration<double>(limites.secondes));
    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        close(tube[0]);
        // Killed with us should we go first (interrupted, say), even before this line.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(1);
        enfant(entree, limites, tube[1], erreurs, barre, travail);
    }
    close(tube[1]);
    if (pid < 0) {
        int erreur = errno;
        close(tube[0]);
        if (erreurs >= 0)
            close(erreurs);
        throw erreur_conversion(std::string("lecture impossible (") + std::strerror(erreur) + ")");
    }

    reponse r(tube[0], fin);
    entete e{};
    points_lus lus;
    std::string message;
    bool complet = r.lire(&e, sizeof e);
    if (complet && e.refus) {
        complet = e.message <= 65536;
        if (complet) {
            message.resize(e.message);
            complet = r.lire(&message[0], message.size());
        }
    } else if (complet) {
        complet = e.points <= limites.memoire / sizeof(point);
        if (complet) {
            lus.sans_mesure = e.sans_mesure;
            lus.origine = e.origine;
            lus.points.resize(e.points);
            complet = r.lire(lus.points.data(), e.points * sizeof(point));
        }
    }
    if (r.hors_delai)
        kill(pid, SIGKILL);
    close(tube[0]);
    int etat = 0;
    while (waitpid(pid, &etat, 0) < 0 && errno == EINTR) {
    }

    std::string echec;
    if (r.hors_delai)
        echec = "illisible (la lecture a dépassé " + secondes_texte(limites.secondes) + ")";
    else if (WIFSIGNALED(etat) && WTERMSIG(etat) == SIGXCPU)
        echec = "illisible (la lecture a dépassé " +
                secondes_texte(limites.secondes * coeurs_permis()) + " de processeur)";
    else if (WIFSIGNALED(etat))
        echec = "illisible (la lecture a échoué : signal " + std::to_string(WTERMSIG(etat)) + ")";
    else if (WIFEXITED(etat) && WEXITSTATUS(etat) != 0)
        echec = "illisible (la lecture a échoué : code de sortie " +
                std::to_string(WEXITSTATUS(etat)) + ")";
    else if (!complet)
        echec = "illisible (la lecture a échoué : réponse incomplète)";
    if (!echec.empty()) {
        if (barre)
            std::fputc('\n', stderr);
        transmettre(erreurs);
    }
    if (erreurs >= 0)
        close(erreurs);
    if (!echec.empty())
        throw erreur_conversion(echec);
    if (e.refus)
        throw erreur_conversion(message);
    return lus;
}
