#include "processus.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

issue_processus lancer_visionneuse(const std::string &dossier,
                                   const std::vector<std::pair<std::string, std::string>> &env) {
    std::string journal = dossier + "/.stderr";
    pid_t pid = fork();
    if (pid == 0) {
        for (const auto &v : env)
            setenv(v.first.c_str(), v.second.c_str(), 1);
        int err = open(journal.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int nul = open("/dev/null", O_RDWR);
        if (err < 0 || nul < 0 || chdir(dossier.c_str()) != 0)
            _exit(127);
        dup2(nul, 0);
        dup2(nul, 1);
        dup2(err, 2);
        execl(OBJET3D_BINAIRE, OBJET3D_BINAIRE, static_cast<char *>(nullptr));
        _exit(127);
    }
    int etat = 0;
    waitpid(pid, &etat, 0);
    issue_processus r{WIFEXITED(etat) ? WEXITSTATUS(etat) : -1, ""};
    if (std::FILE *f = std::fopen(journal.c_str(), "rb")) {
        char tampon[4096];
        size_t n;
        while ((n = std::fread(tampon, 1, sizeof tampon, f)) > 0)
            r.erreur.append(tampon, n);
        std::fclose(f);
    }
    std::remove(journal.c_str());
    return r;
}
