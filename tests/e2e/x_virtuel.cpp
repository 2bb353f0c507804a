#include "x_virtuel.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#ifdef OBJET3D_E2E_XLIB
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

using horloge = std::chrono::steady_clock;

processus::processus(const std::vector<std::string> &arguments, const variables &env,
                     const std::string &dossier, int sortie, int erreur, int signal_orphelin,
                     int garde) {
    pid_t parent = getpid();
    pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork: " + std::string(std::strerror(errno)));
    if (pid != 0)
        return;
    // The child: gone with us, whatever ends us, even a CTest timeout.
    prctl(PR_SET_PDEATHSIG, signal_orphelin);
    if (getppid() != parent)
        _exit(127);
    // SDL is to find the X server through DISPLAY alone, and to show the frames the way the
    // viewer chooses unless a scenario says otherwise.
    for (const char *nom :
         {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY", "DISPLAY", "SDL_RENDER_DRIVER",
          "SDL_FRAMEBUFFER_ACCELERATION", "SDL12COMPAT_SCALE_METHOD", "SDL_RENDER_SCALE_QUALITY"})
        unsetenv(nom);
    for (const auto &v : env)
        setenv(v.first.c_str(), v.second.c_str(), 1);
    int nul = open("/dev/null", O_RDWR);
    if (erreur == FERMES) {
        for (int fd = 0; fd <= 2; fd++)
            close(fd);
    } else {
        dup2(nul, 0);
        dup2(sortie >= 0 ? sortie : nul, 1);
        dup2(erreur >= 0 ? erreur : nul, 2);
    }
    for (int fd = 3; fd < 256; fd++)
        if (fd != garde)
            close(fd);
    if (chdir(dossier.c_str()) != 0)
        _exit(127);
    std::vector<char *> argv;
    for (const std::string &a : arguments)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

processus::~processus() {
    if (pid > 0 && !statut)
        terminer(SIGKILL, millisecondes(2000));
}

std::optional<int> processus::attendre(millisecondes limite) {
    auto fin = horloge::now() + limite;
    while (!statut) {
        int etat = 0;
        pid_t r = waitpid(pid, &etat, WNOHANG);
        if (r == pid)
            statut = WIFEXITED(etat) ? WEXITSTATUS(etat) : -1;
        else if (r < 0 && errno != EINTR)
            statut = -1;
        else if (horloge::now() >= fin)
            break;
        else
            std::this_thread::sleep_for(millisecondes(2));
    }
    return statut;
}

bool processus::vivant() {
    return !attendre(millisecondes(0));
}

void processus::signaler(int signal) {
    if (vivant())
        kill(pid, signal);
}

void processus::terminer(int signal, millisecondes grace) {
    signaler(signal);
    if (!attendre(grace)) {
        kill(pid, SIGKILL);
        attendre(millisecondes(5000));
    }
}

namespace {

// Everything a file descriptor gives until its end, within a time limit.
std::string lire_tout(int fd, millisecondes limite, bool jusqu_a_la_ligne = false) {
    std::string lu;
    auto fin = horloge::now() + limite;
    char tampon[65536];
    for (;;) {
        auto reste = std::chrono::duration_cast<millisecondes>(fin - horloge::now()).count();
        if (reste <= 0)
            throw std::runtime_error("timed out reading a child's output");
        pollfd p{fd, POLLIN, 0};
        int r = poll(&p, 1, int(reste));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            continue;
        ssize_t n = read(fd, tampon, sizeof tampon);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return lu;
        lu.append(tampon, size_t(n));
        if (jusqu_a_la_ligne && lu.find('\n') != std::string::npos)
            return lu;
    }
}

} // namespace

serveur_x::serveur_x(const std::string &journal, const std::string &taille) {
    int tube[2];
    if (pipe(tube) != 0)
        throw std::runtime_error("pipe");
    int messages = open(journal.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // -displayfd: the server takes the first free display number and writes it when it accepts
    // clients, so parallel scenarios never collide and no guessing is needed.
    xvfb = new processus({OBJET3D_XVFB, "-displayfd", std::to_string(tube[1]), "-screen", "0",
                          taille + "x24", "-nolisten", "tcp", "-noreset", "-nocursor"},
                         {}, ".", -1, messages, SIGTERM, tube[1]);
    close(tube[1]);
    if (messages >= 0)
        close(messages);
    std::string numero;
    try {
        numero = lire_tout(tube[0], millisecondes(20000), true);
    } catch (...) {
        close(tube[0]);
        delete xvfb;
        throw;
    }
    close(tube[0]);
    while (!numero.empty() && (numero.back() == '\n' || numero.back() == ' '))
        numero.pop_back();
    if (numero.empty()) {
        delete xvfb;
        throw std::runtime_error(std::string("Xvfb did not start (") + OBJET3D_XVFB +
                                 "; scripts/install-deps.sh installs it)");
    }
    affichage = ":" + numero;
}

serveur_x::~serveur_x() {
    delete gestionnaire;
    // SIGTERM lets Xvfb remove its socket and lock file; a stopped one takes it once going.
    reprendre();
    xvfb->terminer(SIGTERM, millisecondes(3000));
    delete xvfb;
}

void serveur_x::arreter(int signal) {
    xvfb->terminer(signal, millisecondes(3000));
}

void serveur_x::suspendre() {
    xvfb->signaler(SIGSTOP);
}

void serveur_x::reprendre() {
    xvfb->signaler(SIGCONT);
}

variables serveur_x::env() const {
    return {{"DISPLAY", affichage}};
}

namespace {

// A word for the start-up command, which openbox splits as a shell would.
std::string entre_apostrophes(const std::string &mot) {
    std::string r = "'";
    for (char c : mot)
        r += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return r + "'";
}

bool existe(const std::string &chemin) {
    return access(chemin.c_str(), F_OK) == 0;
}

} // namespace

// openbox takes the screen (and sets _NET_SUPPORTING_WM_CHECK) before it has read its
// configuration and theme. A window mapped in that time is lost: openbox moves the request
// into its own queue while it starts, and its main loop only wakes for events still unread on
// the connection, so the request waits for whatever next event the server sends it, which on
// an idle virtual screen never comes, and SDL waits for its window forever. The start-up
// command runs once openbox is ready to take requests, just before its main loop.
void serveur_x::gerer_fenetres(const std::string &pret) {
    std::remove(pret.c_str());
    gestionnaire = new processus(
        {OBJET3D_OPENBOX, "--sm-disable", "--startup", "touch " + entre_apostrophes(pret)}, env(),
        ".", -1, -1, SIGTERM);
    auto fin = horloge::now() + millisecondes(10000);
    while (horloge::now() < fin) {
        if (!gestionnaire->vivant())
            throw std::runtime_error(std::string("openbox ended at once (") + OBJET3D_OPENBOX +
                                     ")");
        if (existe(pret))
            return;
        std::this_thread::sleep_for(millisecondes(20));
    }
    throw std::runtime_error("openbox has not started on " + affichage + " after 10 s");
}

// xwd is retried a couple of times before the capture counts as failed, so that one hiccup of
// the capture tool is not taken for a fault of the viewer; its message is kept for the report.
image serveur_x::capture() {
    std::string raison;
    for (int essai = 0; essai < 3; essai++) {
        if (essai > 0)
            std::this_thread::sleep_for(millisecondes(50));
        int tube[2];
        if (pipe(tube) != 0)
            throw std::runtime_error("pipe");
        std::FILE *messages = std::tmpfile();
        processus xwd({OBJET3D_XWD, "-root", "-silent"}, env(), ".", tube[1],
                      messages != nullptr ? fileno(messages) : -1);
        close(tube[1]);
        std::string octets;
        try {
            octets = lire_tout(tube[0], millisecondes(10000));
        } catch (const std::exception &e) {
            raison = e.what();
        }
        close(tube[0]);
        std::optional<int> s = xwd.attendre(millisecondes(5000));
        std::string dit;
        if (messages != nullptr) {
            std::rewind(messages);
            char tampon[512];
            size_t n;
            while ((n = std::fread(tampon, 1, sizeof tampon, messages)) > 0)
                dit.append(tampon, n);
            std::fclose(messages);
        }
        if (s && *s == 0) {
            try {
                return lire_xwd(octets);
            } catch (const std::exception &e) {
                raison = e.what();
                continue;
            }
        }
        raison =
            "xwd ended with " + (s ? std::to_string(*s) : std::string("no status")) + ": " + dit;
    }
    throw std::runtime_error("no capture of " + affichage + ": " + raison);
}

void serveur_x::touches(const std::vector<std::string> &actions) {
    std::vector<std::string> argv = {OBJET3D_XDOTOOL};
    argv.insert(argv.end(), actions.begin(), actions.end());
    processus xdotool(argv, env());
    std::optional<int> s = xdotool.attendre(millisecondes(10000));
    if (!s || *s != 0)
        throw std::runtime_error("xdotool failed on " + affichage);
}

#ifdef OBJET3D_E2E_XLIB

namespace {

struct connexion {
    Display *d;
    explicit connexion(const std::string &affichage) : d(XOpenDisplay(affichage.c_str())) {
        if (d == nullptr)
            throw std::runtime_error("cannot open display " + affichage);
    }
    ~connexion() { XCloseDisplay(d); }
};

// The named windows, searched a few levels down: a window manager puts each client's window
// inside a frame of its own.
void chercher_fenetres(Display *d, Window w, int niveaux,
                       std::vector<std::pair<Window, std::string>> &r) {
    Window racine, parent, *enfants = nullptr;
    unsigned int n = 0;
    if (XQueryTree(d, w, &racine, &parent, &enfants, &n) == 0)
        return;
    for (unsigned int i = 0; i < n; i++) {
        char *nom = nullptr;
        if (XFetchName(d, enfants[i], &nom) != 0 && nom != nullptr) {
            r.emplace_back(enfants[i], nom);
            XFree(nom);
        } else if (niveaux > 1) {
            chercher_fenetres(d, enfants[i], niveaux - 1, r);
        }
    }
    if (enfants != nullptr)
        XFree(enfants);
}

std::vector<std::pair<Window, std::string>> fenetres(Display *d) {
    std::vector<std::pair<Window, std::string>> r;
    chercher_fenetres(d, DefaultRootWindow(d), 3, r);
    return r;
}

} // namespace

bool serveur_x::tuer_client(const std::string &titre) {
    connexion c(affichage);
    for (const auto &f : fenetres(c.d)) {
        if (f.second != titre)
            continue;
        XKillClient(c.d, f.first);
        XSync(c.d, False);
        return true;
    }
    return false;
}

std::vector<std::string> serveur_x::titres() {
    connexion c(affichage);
    std::vector<std::string> r;
    for (const auto &f : fenetres(c.d))
        r.push_back(f.second);
    return r;
}

bool serveur_x::demander_fermeture(const std::string &titre) {
    connexion c(affichage);
    for (const auto &f : fenetres(c.d)) {
        if (f.second != titre)
            continue;
        XEvent e;
        std::memset(&e, 0, sizeof e);
        e.xclient.type = ClientMessage;
        e.xclient.window = f.first;
        e.xclient.message_type = XInternAtom(c.d, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(XInternAtom(c.d, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(c.d, f.first, False, NoEventMask, &e);
        XSync(c.d, False);
        return true;
    }
    return false;
}

#else

std::vector<std::string> serveur_x::titres() {
    throw std::runtime_error("built without Xlib (libx11-dev)");
}

bool serveur_x::demander_fermeture(const std::string &) {
    throw std::runtime_error("built without Xlib (libx11-dev)");
}

bool serveur_x::tuer_client(const std::string &) {
    throw std::runtime_error("built without Xlib (libx11-dev)");
}

#endif
