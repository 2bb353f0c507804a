#ifndef E2E_X_VIRTUEL_H
#define E2E_X_VIRTUEL_H

#include "image.h"

#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

using millisecondes = std::chrono::milliseconds;
using variables = std::vector<std::pair<std::string, std::string>>;

// A child process, with standard output and error on the given descriptors (else /dev/null) and
// `garde` left open. It is sent `signal_orphelin` if this test process dies first, and is
// killed and reaped when the object goes, so that nothing outlives a scenario.
class processus {
  public:
    static constexpr int FERMES = -2; // as `erreur`: the three standard descriptors left closed

    processus(const std::vector<std::string> &arguments, const variables &env,
              const std::string &dossier = ".", int sortie = -1, int erreur = -1,
              int signal_orphelin = SIGKILL, int garde = -1);
    ~processus();
    processus(const processus &) = delete;
    processus &operator=(const processus &) = delete;

    // The exit status, -1 for a death by a signal, or nothing if it still runs at the limit.
    std::optional<int> attendre(millisecondes limite);
    bool vivant();
    void signaler(int signal);
    // Ends it by its pid: `signal`, then SIGKILL if it has not gone after the grace time.
    void terminer(int signal, millisecondes grace);

    pid_t pid = -1;

  private:
    std::optional<int> statut;
};

// One Xvfb of 1024 x 768 x 24, or of the given size, on a display number that it picks itself
// among the free ones, its messages in `journal`.
class serveur_x {
  public:
    explicit serveur_x(const std::string &journal, const std::string &taille = "1024x768");
    ~serveur_x();

    // Starts openbox on it and returns once its start-up is over, as its start-up command
    // makes the file `pret`.
    void gerer_fenetres(const std::string &pret);
    // Ends the server at once, as a crash or a logout does.
    void arreter(int signal);
    // Stops it where it is (SIGSTOP), as a frozen server or forwarding is, and lets it go on.
    void suspendre();
    void reprendre();

    std::string affichage; // ":N"
    variables env() const; // DISPLAY for a client

    image capture();                                       // `xwd -root`
    void touches(const std::vector<std::string> &actions); // `xdotool ...`, XTest
    std::vector<std::string> titres();                     // names of the top-level windows
    // What a window manager sends when the user closes the window: WM_PROTOCOLS with
    // WM_DELETE_WINDOW. False if no window bears the title.
    bool demander_fermeture(const std::string &titre);
    // What xkill does to the window's client: XKillClient, which closes its connection. False
    // if no window bears the title.
    bool tuer_client(const std::string &titre);

  private:
    processus *xvfb = nullptr;
    processus *gestionnaire = nullptr;
};

#endif
