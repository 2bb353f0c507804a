#include "lancement.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

int fichier_anonyme() {
    char modele[] = "/tmp/objet3d_sortieXXXXXX";
    int fd = mkstemp(modele);
    unlink(modele);
    return fd;
}

std::string contenu(int fd) {
    std::string texte;
    char tampon[4096];
    ssize_t lus;
    lseek(fd, 0, SEEK_SET);
    while ((lus = read(fd, tampon, sizeof tampon)) > 0)
        texte.append(tampon, std::size_t(lus));
    close(fd);
    return texte;
}

} // namespace

programme_lance demarrer(const std::string &programme, const std::vector<std::string> &arguments,
                         const std::string &dossier, const variables &env,
                         const std::vector<int> &ignores) {
    programme_lance p{-1, fichier_anonyme(), fichier_anonyme()};
    p.pid = fork();
    if (p.pid == 0) {
        if (chdir(dossier.c_str()) != 0)
            _exit(127);
        int rien = open("/dev/null", O_RDONLY);
        dup2(rien, 0);
        dup2(p.sortie, 1);
        dup2(p.erreur, 2);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        for (const auto &[nom, valeur] : env)
            setenv(nom.c_str(), valeur.c_str(), 1);
        for (int signal : ignores)
            std::signal(signal, SIG_IGN);
        std::vector<char *> argv{const_cast<char *>(programme.c_str())};
        for (const std::string &a : arguments)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(programme.c_str(), argv.data());
        _exit(127);
    }
    return p;
}

fin_programme attendre(const programme_lance &p, double secondes) {
    fin_programme fin{-1, false, "", ""};
    int etat = 0;
    rusage usage{};
    auto limite = std::chrono::steady_clock::now() + std::chrono::duration<double>(secondes);
    while (wait4(p.pid, &etat, WNOHANG, &usage) == 0) {
        if (std::chrono::steady_clock::now() > limite) {
            fin.encore_vivant = true;
            kill(p.pid, SIGKILL);
            wait4(p.pid, &etat, 0, &usage);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!fin.encore_vivant && WIFEXITED(etat))
        fin.statut = WEXITSTATUS(etat);
    if (!fin.encore_vivant && WIFSIGNALED(etat))
        fin.signal = WTERMSIG(etat);
    fin.memoire_mo = double(usage.ru_maxrss) / 1024;
    fin.sortie = contenu(p.sortie);
    fin.erreur = contenu(p.erreur);
    return fin;
}

fin_programme lancer(const std::string &programme, const std::vector<std::string> &arguments,
                     const std::string &dossier, double secondes, const variables &env) {
    return attendre(demarrer(programme, arguments, dossier, env), secondes);
}

namespace {

// The state letter and the parent of a process, from /proc/PID/stat (the name between
// parentheses may hold spaces: the fields are read after its closing one).
bool etat_de(pid_t pid, char &etat, pid_t &parent) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string ligne;
    if (!std::getline(f, ligne))
        return false;
    std::size_t fin = ligne.rfind(')');
    if (fin == std::string::npos || fin + 4 >= ligne.size())
        return false;
    etat = ligne[fin + 2];
    parent = pid_t(std::strtol(ligne.c_str() + fin + 4, nullptr, 10));
    return true;
}

} // namespace

std::vector<pid_t> enfants_de(pid_t parent) {
    std::vector<pid_t> enfants;
    DIR *proc = opendir("/proc");
    if (proc == nullptr)
        return enfants;
    while (dirent *e = readdir(proc)) {
        char *fin = nullptr;
        long pid = std::strtol(e->d_name, &fin, 10);
        char etat;
        pid_t pere;
        if (pid > 0 && *fin == '\0' && etat_de(pid_t(pid), etat, pere) && pere == parent)
            enfants.push_back(pid_t(pid));
    }
    closedir(proc);
    return enfants;
}

pid_t attendre_un_enfant(pid_t parent, double secondes) {
    auto limite = std::chrono::steady_clock::now() + std::chrono::duration<double>(secondes);
    do {
        std::vector<pid_t> enfants = enfants_de(parent);
        if (!enfants.empty())
            return enfants.front();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    } while (std::chrono::steady_clock::now() < limite);
    return -1;
}

bool attendre_fichier_ouvert(pid_t pid, const std::string &fin, double secondes) {
    auto limite = std::chrono::steady_clock::now() + std::chrono::duration<double>(secondes);
    const std::string dossier = "/proc/" + std::to_string(pid) + "/fd";
    do {
        std::error_code code;
        for (const auto &entree : std::filesystem::directory_iterator(dossier, code)) {
            std::string cible = std::filesystem::read_symlink(entree.path(), code).string();
            if (!code && cible.size() >= fin.size() &&
                cible.compare(cible.size() - fin.size(), fin.size(), fin) == 0)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    } while (std::chrono::steady_clock::now() < limite);
    return false;
}

bool encore_en_vie(pid_t pid) {
    char etat;
    pid_t parent;
    return etat_de(pid, etat, parent) && etat != 'Z' && etat != 'X';
}
