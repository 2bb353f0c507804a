/*
 * Turns a cloud into sorted text and delivers that text to a target, either by replacing a regular
 * file in one step or by writing into a device or a FIFO. The constructor of sortie_reservee
 * inspects the target and settles which path will be written; ecrire relies on both decisions
 * later. When a file is replaced, the name of its temporary is shared through en_cours with the
 * signal handler, so the name and the file change together only while signals are held back.
 * Writing helpers report failure through ecrit and raison, which lets the callers restore or
 * remove what they must before throwing.
 */
#include "ecriture_voiture.h"

#include "erreur.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace {

// Rounds half away from zero: 0.125 gives 12.5, then 13, then 0.13. A value such as -0.004 rounds
// to minus zero, which equals 0 and is replaced by plain zero.
double centieme(double v) {
    double r = std::round(v * 100) / 100;
    return r == 0 ? 0.0 : r; // no "-0.00"
}

// The temporary file being written, which the signal handler removes.
char en_cours[4096];

// The file is removed, then the signal ends the program as it would have without the handler.
extern "C" void interrompu(int signal) {
    // An empty name means that no temporary exists. Only calls permitted inside a signal handler
    // are used here, so no std::string and no stream.
    if (en_cours[0] != '\0')
        unlink(en_cours);
    // The default action must be back before the raise, or the raise would lead to this handler
    // again.
    std::signal(signal, SIG_DFL);
    raise(signal); // delivered as the handler returns
}

// The loops of interruptions and the size of anciens repeat this count of 3, so they change along
// with this list.
const int signaux[] = {SIGINT, SIGTERM, SIGHUP};

// The handlers that remove the temporary file, in place while it exists. A signal ignored when
// the program started (nohup, a background job) stays ignored.
class interruptions {
  public:
    interruptions() {
        for (std::size_t i = 0; i < 3; ++i) {
            // A null new action only reads the current one. It is saved even for an ignored
            // signal, so the destructor can restore all three without distinction.
            sigaction(signaux[i], nullptr, &anciens[i]);
            if (anciens[i].sa_handler == SIG_IGN)
                continue;
            struct sigaction a {};
            a.sa_handler = interrompu;
            sigemptyset(&a.sa_mask);
            sigaction(signaux[i], &a, nullptr);
        }
    }
    ~interruptions() {
        for (std::size_t i = 0; i < 3; ++i)
            sigaction(signaux[i], &anciens[i], nullptr);
    }
    // A copy would restore the old handlers a second time, possibly while the temporary still
    // exists.
    interruptions(const interruptions &) = delete;
    interruptions &operator=(const interruptions &) = delete;

  private:
    struct sigaction anciens[3];
};

// Signals held back while the name of the temporary file and the file itself change together.
class signaux_retenus {
  public:
    signaux_retenus() {
        sigset_t s;
        sigemptyset(&s);
        for (int n : signaux)
            sigaddset(&s, n);
        // The previous mask is kept and put back whole, so a signal the caller had already blocked
        // stays blocked. One that arrives meanwhile waits and is delivered when the mask is
        // restored.
        sigprocmask(SIG_BLOCK, &s, &avant);
    }
    ~signaux_retenus() { sigprocmask(SIG_SETMASK, &avant, nullptr); }
    signaux_retenus(const signaux_retenus &) = delete;
    signaux_retenus &operator=(const signaux_retenus &) = delete;

  private:
    sigset_t avant;
};

// Reads errno, so it has to be called before another system call replaces the value.
std::string raison_systeme() {
    return std::strerror(errno);
}

// The slash is kept so that a name can be appended directly: "a/b.txt" gives "a/", and "b.txt"
// gives an empty string.
std::string dossier_de(const std::string &chemin) {
    std::size_t barre = chemin.rfind('/');
    return barre == std::string::npos ? "" : chemin.substr(0, barre + 1);
}

// The folder itself, as a path that names it ("." for the working one).
std::string nom_du_dossier(const std::string &chemin) {
    std::string d = dossier_de(chemin);
    // Stops at one character so that "/" survives: "a//b" gives "a", "/b" gives "/".
    while (d.size() > 1 && d.back() == '/')
        d.pop_back();
    return d.empty() ? "." : d;
}

// Every missing folder of `dossier`, made 0755.
void creer_dossiers(const std::string &dossier) {
    // Starts at 1 to step over the leading slash of an absolute path. For "a/b/c" it makes "a",
    // "a/b", then the whole path, when no slash is left.
    for (std::size_t barre = dossier.find('/', 1);; barre = dossier.find('/', barre + 1)) {
        std::string partie = dossier.substr(0, barre);
        if (mkdir(partie.c_str(), 0755) != 0 && errno != EEXIST)
            throw erreur_conversion("impossible de créer le dossier " + partie + " (" +
                                    raison_systeme() + ")");
        if (barre == std::string::npos)
            return;
    }
}

// The folder the target goes into must take a new file; a folder still to be made, its nearest
// existing parent.
void verifier_dossier(const std::string &fichier, bool a_creer) {
    std::string d = nom_du_dossier(fichier);
    // For "x/y/z.txt" with neither folder present, d goes from "x/y" to "x" to ".". The loop must
    // stop at "." and "/", which are their own parents; an error other than absence also stops it
    // and is reported below.
    if (a_creer)
        while (d != "." && d != "/" && access(d.c_str(), F_OK) != 0 && errno == ENOENT)
            d = nom_du_dossier(d);
    // Creating an entry in a folder needs both the write and the search permission.
    if (access(d.c_str(), W_OK | X_OK) != 0)
        throw erreur_conversion("impossible d'écrire dans le dossier " + d + " (" +
                                raison_systeme() + ")");
}

std::string nature(mode_t mode) {
    if (S_ISDIR(mode))
        return "c'est un dossier, pas un fichier";
    if (S_ISSOCK(mode))
        return "c'est une socket, pas un fichier";
    if (S_ISBLK(mode))
        return "c'est un périphérique de stockage, qui n'est pas écrasé";
    return "ce n'est pas un fichier ordinaire";
}

// Closes fd whatever happens. The caller passes ecrit as true; the first failure sets it to false
// and fills raison.
void ecrire_tout(int fd, const std::string &texte, bool &ecrit, std::string &raison) {
    for (std::size_t fait = 0; ecrit && fait < texte.size();) {
        // A write may take only part of the bytes, so the loop resumes from fait.
        ssize_t n = write(fd, texte.data() + fait, texte.size() - fait);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ecrit = false;
            raison = n < 0 ? raison_systeme() : "rien n'a pu être écrit";
        } else {
            fait += std::size_t(n);
        }
    }
    // Closing can reveal a late write error, which counts as a failure too, but never hides an
    // earlier reason.
    if (close(fd) != 0 && ecrit) {
        ecrit = false;
        raison = raison_systeme();
    }
}

// Into a device or a FIFO, as it is: a reader gone gives an error, not the end of the program.
void ecrire_dedans(const std::string &fichier, const std::string &texte) {
    struct sigaction ignore {
    }, avant;
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &avant);
    bool ecrit = true;
    std::string raison;
    // Without O_CREAT, a target that has vanished since the check gives an error instead of a new
    // regular file. O_NOCTTY keeps a terminal from becoming the controlling one.
    int fd = open(fichier.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    struct stat e;
    if (fd < 0) {
        ecrit = false;
        raison = raison_systeme();
    } else if (fstat(fd, &e) != 0 || S_ISREG(e.st_mode) || S_ISDIR(e.st_mode)) {
        // The type is tested on the open descriptor, so the thing tested is the very thing written
        // to.
        close(fd);
        ecrit = false;
        raison = "la sortie a changé pendant la conversion";
    } else {
        ecrire_tout(fd, texte, ecrit, raison);
    }
    sigaction(SIGPIPE, &avant, nullptr);
    if (!ecrit)
        throw erreur_conversion("écriture impossible (" + raison + ")");
}

// A new file beside the target, its name short whatever the target's: the name of the target
// may take all the bytes a name can have.
int creer_temporaire(const std::string &dossier, std::string &nom) {
    // A signal between the creation of the file and the copy of its name would leave a file the
    // handler cannot find.
    signaux_retenus retenus;
    for (int essai = 0; essai < 100; ++essai) {
        nom = dossier + ".objet3d-" + std::to_string(getpid()) + "-" + std::to_string(essai);
        // The name and its final NUL must fit in en_cours. The caller builds its message from
        // errno, hence the value set by hand.
        if (nom.size() >= sizeof en_cours) {
            errno = ENAMETOOLONG;
            return -1;
        }
        // O_EXCL refuses a name already taken, even by a link, and the next number is then tried.
        int fd = open(nom.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            std::memcpy(en_cours, nom.c_str(), nom.size() + 1);
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

} // namespace

std::string texte_voiture(const std::vector<point> &huitiemes) {
    std::vector<point> arrondis;
    arrondis.reserve(huitiemes.size());
    for (const point &p : huitiemes)
        arrondis.push_back({centieme(p.x), centieme(p.y), centieme(p.z)});
    std::sort(arrondis.begin(), arrondis.end(), [](const point &a, const point &b) {
        return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
    });
    std::size_t repetes = 0;
    // Sorting has put equal points side by side, so comparing neighbours suffices. Three identical
    // points count as two repeats.
    for (std::size_t i = 1; i < arrondis.size(); ++i)
        repetes += std::tie(arrondis[i].x, arrondis[i].y, arrondis[i].z) ==
                   std::tie(arrondis[i - 1].x, arrondis[i - 1].y, arrondis[i - 1].z);
    if (repetes > 0)
        throw erreur_conversion("objet écrasé : " + std::to_string(repetes) + " points sur " +
                                std::to_string(arrondis.size()) +
                                " tombent sur un autre au centième près ; donnez une --taille "
                                "plus grande (ou ôtez les points isolés loin de l'objet)");
    std::string texte;
    char ligne[128];
    for (const point &p : arrondis) {
        int n = std::snprintf(ligne, sizeof ligne, "%.2f %.2f %.2f\n", p.x, p.y, p.z);
        texte.append(ligne, std::size_t(n));
    }
    return texte;
}

std::string suivre_liens(const std::string &chemin) {
    std::string c = chemin;
    for (int sauts = 0; sauts < 40; ++sauts) {
        struct stat etat;
        // lstat looks at the link itself. A path that does not exist ends the walk and is
        // returned, which is how a dangling link yields the file to create.
        if (lstat(c.c_str(), &etat) != 0 || !S_ISLNK(etat.st_mode))
            return c;
        // Some file systems give a link a size of 0, hence the fallback. The extra byte reveals
        // truncation: a result that fills the buffer may have been cut.
        std::string lien(std::size_t(etat.st_size > 0 ? etat.st_size : 4095) + 1, '\0');
        ssize_t n = readlink(c.c_str(), &lien[0], lien.size());
        if (n < 0 || std::size_t(n) >= lien.size())
            return c;
        lien.resize(std::size_t(n));
        // A relative link is read from the folder that holds it.
        c = !lien.empty() && lien[0] == '/' ? lien : dossier_de(c) + lien;
    }
    throw erreur_conversion("trop de liens symboliques à suivre");
}

sortie_reservee::sortie_reservee(const std::string &cible, bool creer)
    : fichier(cible), creer_dossier(creer) {
    struct stat e;
    if (stat(cible.c_str(), &e) == 0) {
        if (S_ISCHR(e.st_mode) || S_ISFIFO(e.st_mode)) {
            // The path stays as given here, with no links followed and no folder checked, since
            // nothing will be created beside it.
            directe = true;
            if (access(cible.c_str(), W_OK) != 0)
                throw erreur_conversion("écriture impossible (" + raison_systeme() + ")");
            return;
        }
        if (!S_ISREG(e.st_mode))
            throw erreur_conversion(nature(e.st_mode));
    } else if (errno != ENOENT && errno != ELOOP) {
        // Two errors pass: ENOENT, for a file still to be made, and ELOOP, which suivre_liens
        // reports in its own words.
        throw erreur_conversion("écriture impossible (" + raison_systeme() + ")");
    }
    fichier = suivre_liens(cible);
    verifier_dossier(fichier, creer_dossier);
}

void sortie_reservee::ecrire(const std::string &texte) const {
    if (directe) {
        ecrire_dedans(fichier, texte);
        return;
    }
    if (creer_dossier)
        creer_dossiers(nom_du_dossier(fichier));
    // Installed before the temporary is created, so that there is no moment when the file exists
    // without its handler.
    interruptions gardees;
    std::string temporaire;
    int fd = creer_temporaire(dossier_de(fichier), temporaire);
    if (fd < 0)
        throw erreur_conversion("impossible de créer un fichier dans le dossier " +
                                nom_du_dossier(fichier) + " (" + raison_systeme() + ")");
    // The file replaced keeps its permissions.
    struct stat ancien;
    // Set explicitly because the mode given to open is reduced by the umask.
    if (stat(fichier.c_str(), &ancien) == 0 && S_ISREG(ancien.st_mode))
        fchmod(fd, ancien.st_mode & 07777);
    bool ecrit = true;
    std::string raison;
    ecrire_tout(fd, texte, ecrit, raison);
    // Declared after gardees, hence destroyed first: a waiting signal is delivered while the
    // handler is still installed but en_cours is already empty.
    signaux_retenus retenus;
    // Both names are in the same folder, so the rename swaps the file in one step and a reader
    // sees the old text or the whole new one.
    if (ecrit && std::rename(temporaire.c_str(), fichier.c_str()) != 0) {
        ecrit = false;
        raison = raison_systeme();
    }
    if (!ecrit)
        unlink(temporaire.c_str());
    en_cours[0] = '\0';
    if (!ecrit)
        throw erreur_conversion("écriture impossible (" + raison + ")");
}
