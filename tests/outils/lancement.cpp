#include "lancement.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

fin_programme lancer(const std::string &programme, const std::vector<std::string> &arguments,
                     const std::string &dossier, double secondes) {
    char modele[] = "/tmp/objet3d_erreurXXXXXX";
    int erreur = mkstemp(modele);
    unlink(modele);
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dossier.c_str()) != 0)
            _exit(127);
        int rien = open("/dev/null", O_RDONLY);
        dup2(rien, 0);
        dup2(erreur, 2);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        std::vector<char *> argv{const_cast<char *>(programme.c_str())};
        for (const std::string &a : arguments)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(programme.c_str(), argv.data());
        _exit(127);
    }

    fin_programme fin{-1, false, ""};
    int etat = 0;
    auto limite = std::chrono::steady_clock::now() + std::chrono::duration<double>(secondes);
    while (waitpid(pid, &etat, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > limite) {
            fin.encore_vivant = true;
            kill(pid, SIGKILL);
            waitpid(pid, &etat, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!fin.encore_vivant && WIFEXITED(etat))
        fin.statut = WEXITSTATUS(etat);

    char tampon[4096];
    ssize_t lus;
    lseek(erreur, 0, SEEK_SET);
    while ((lus = read(erreur, tampon, sizeof tampon)) > 0)
        fin.erreur.append(tampon, std::size_t(lus));
    close(erreur);
    return fin;
}
