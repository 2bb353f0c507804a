// The viewer and its display: what it does when the display goes away, when there is none,
// how it leaves on its own fatal paths, and how it looks on a screen larger than its own.

#include "affichage_lent.h"
#include "prechargement.h"
#include "scenario.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <poll.h>
#include <pty.h>
#include <set>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

using Visionneuse = scenario;

const char *TITRE = "Kelvarne - Objet 3D";
const std::string MESSAGE_SDL = "Erreur d'initialisation de la SDL : ";

// Display numbers high above those that Xvfb -displayfd hands out from :0 upwards: below
// MUETS for no server at all, from MUETS on for the sockets that never answer. The two ranges
// are apart because those scenarios run side by side: a display chosen for having no socket
// must not get the silent socket of another one in the meantime.
const int SANS_SERVEUR = 4900, MUETS = 4950, FIN_DES_AFFICHAGES = 5000;

// A display number that no server answers on, with no socket.
std::string affichage_sans_serveur() {
    for (int n = SANS_SERVEUR; n < MUETS; n++) {
        struct stat e;
        std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
        std::string verrou = "/tmp/.X" + std::to_string(n) + "-lock";
        if (stat(socket.c_str(), &e) != 0 && stat(verrou.c_str(), &e) != 0)
            return ":" + std::to_string(n);
    }
    return ":" + std::to_string(MUETS - 1);
}

int fils_du_processus(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string ligne;
    while (std::getline(f, ligne))
        if (ligne.rfind("Threads:", 0) == 0)
            return std::stoi(ligne.substr(8));
    return -1;
}

// The stand-in that counts SDL_Quit, preloaded in front of SDL with its announcement file, and
// the run's sanitizer options kept: the preload comes before the sanitizer's runtime.
variables avec_temoin(variables env, const std::string &bibliotheque, const std::string &racine) {
    env.push_back({"LD_PRELOAD", bibliotheque});
    env.push_back({"OBJET3D_QUITTER", racine + "/quitter.txt"});
    env.push_back({"OBJET3D_ANNONCE", racine + "/annonce.txt"});
    const char *options = std::getenv("ASAN_OPTIONS");
    env.push_back({"ASAN_OPTIONS",
                   std::string(options != nullptr ? options : "") + ":verify_asan_link_order=0"});
    return env;
}

// The lines that the stand-in wrote, one per call of SDL_Quit.
int appels_de_sdl_quit(const std::string &racine) {
    std::ifstream f(racine + "/quitter.txt");
    std::string ligne;
    int n = 0;
    while (std::getline(f, ligne))
        n++;
    return n;
}

struct perte {
    const char *nom;
    std::function<void(serveur_x &)> perdre;
};

void PrintTo(const perte &p, std::ostream *os) {
    *os << p.nom;
}

class VisionneusePerdSonAffichage : public scenario, public ::testing::WithParamInterface<perte> {};

// Xlib ends the client with exit(1) when its connection breaks, from inside SDL's event or
// present calls. SDL's teardown must then not run on the dead connection, where libX11 hangs
// (1.8.4) or asserts and aborts (1.8.12): SDL_Quit is never called.
TEST_P(VisionneusePerdSonAffichage, EndsWithinTwoSecondsWithStatusOneAndNoTeardown) {
    lien_prechargeable temoin(OBJET3D_TEMOIN_QUITTER);
    ASSERT_EQ(temoin.raison, "");
    lancer(avec_temoin(x->env(), temoin.chemin, racine));
    ASSERT_TRUE(annonce_vue(racine + "/annonce.txt", *vue, 3000ms)) << erreur();
    premiere_image();
    GetParam().perdre(*x);
    std::optional<int> statut = vue->attendre(2000ms);
    ASSERT_TRUE(statut) << "still running two seconds after losing its display";
    EXPECT_EQ(*statut, 1);
    EXPECT_EQ(appels_de_sdl_quit(racine), 0) << "SDL's teardown ran on the dead connection";
}

INSTANTIATE_TEST_SUITE_P(
    Pertes, VisionneusePerdSonAffichage,
    ::testing::Values(perte{"ServerEnds", [](serveur_x &x) { x.arreter(SIGTERM); }},
                      perte{"ServerKilled", [](serveur_x &x) { x.arreter(SIGKILL); }},
                      perte{"ClientKilledAsXkillDoes",
                            [](serveur_x &x) { ASSERT_TRUE(x.tuer_client(TITRE)); }}),
    [](const ::testing::TestParamInfo<perte> &i) { return std::string(i.param.nom); });

// A Unix socket that takes connections into its backlog and never answers them, as a stopped
// server or a stale forwarding does; removed with the object.
class socket_muet {
  public:
    explicit socket_muet(const std::string &chemin) : chemin(chemin) {
        sockaddr_un adresse{};
        adresse.sun_family = AF_UNIX;
        if (chemin.size() >= sizeof adresse.sun_path)
            return;
        std::memcpy(adresse.sun_path, chemin.c_str(), chemin.size() + 1);
        fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd >= 0 && (bind(fd, reinterpret_cast<sockaddr *>(&adresse), sizeof adresse) != 0 ||
                        listen(fd, 16) != 0)) {
            close(fd);
            fd = -1;
        }
    }
    ~socket_muet() {
        if (fd >= 0) {
            close(fd);
            unlink(chemin.c_str());
        }
    }
    socket_muet(const socket_muet &) = delete;
    socket_muet &operator=(const socket_muet &) = delete;

    std::string chemin;
    int fd = -1;
};

// An X display number of its own for a socket that never answers: bind refuses a socket path
// that another scenario holds.
std::unique_ptr<socket_muet> affichage_muet(std::string &affichage) {
    for (int n = MUETS; n < FIN_DES_AFFICHAGES; n++) {
        struct stat e;
        if (stat(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), &e) == 0)
            continue;
        auto s = std::make_unique<socket_muet>("/tmp/.X11-unix/X" + std::to_string(n));
        if (s->fd >= 0) {
            affichage = ":" + std::to_string(n);
            return s;
        }
    }
    return nullptr;
}

// Why the classic SDL 1.2 shows what a case looks for differently.
const char *VIDE_CLASSIQUE = "the classic SDL 1.2 takes an empty SDL_VIDEODRIVER for the name "
                             "of a driver, and finds none";
const char *SANS_OFFSCREEN_CLASSIQUE = "the classic SDL 1.2 has no offscreen driver";

enum class muet { aucun, x, wayland }; // which display, if any, accepts and never answers

struct sans_ecran {
    const char *nom;
    std::function<variables()> env; // the viewer's environment, with no display reachable
    bool tourne;                    // a driver asked for by name runs unseen, as asked
    const char *pas_en_classique;   // why the case does not hold on the classic SDL, or nullptr
    muet sourd = muet::aucun;
};

void PrintTo(const sans_ecran &s, std::ostream *os) {
    *os << s.nom;
}

class VisionneuseSansAffichage : public scenario,
                                 public ::testing::WithParamInterface<sans_ecran> {};

TEST_P(VisionneuseSansAffichage, FailsAtOnceUnlessADriverWasAskedFor) {
    const sans_ecran &c = GetParam();
    if (OBJET3D_SDL_CLASSIQUE && c.pas_en_classique != nullptr)
        GTEST_SKIP() << c.pas_en_classique;
    variables env = c.env();
    std::unique_ptr<socket_muet> sourd;
    if (c.sourd == muet::x) {
        std::string affichage;
        sourd = affichage_muet(affichage);
        ASSERT_TRUE(sourd) << "no free X display number for a socket";
        env.push_back({"DISPLAY", affichage});
    } else if (c.sourd == muet::wayland) {
        sourd = std::make_unique<socket_muet>(racine + "/session/wayland-muet");
        ASSERT_GE(sourd->fd, 0) << sourd->chemin;
        env.push_back({"WAYLAND_DISPLAY", "wayland-muet"});
    }
    // A display that never answers is given up after five seconds.
    millisecondes limite = c.sourd == muet::aucun ? 1000ms : 8000ms;
    lancer(env);
    std::optional<int> statut = vue->attendre(limite);
    if (c.tourne) {
        EXPECT_FALSE(statut) << "ended with status " << *statut << ": " << erreur();
        return;
    }
    ASSERT_TRUE(statut) << "still running " << limite.count() << " ms later";
    EXPECT_EQ(*statut, 1);
    std::string e = erreur();
    EXPECT_EQ(e.substr(0, MESSAGE_SDL.size()), MESSAGE_SDL) << e;
    EXPECT_NE(e.find("no display to show on", MESSAGE_SDL.size()), std::string::npos) << e;
    for (const auto &v : env)
        if ((v.first == "DISPLAY" || v.first == "WAYLAND_DISPLAY") && !v.second.empty()) {
            EXPECT_NE(e.find(v.first + "=" + v.second), std::string::npos)
                << "the reason does not name " << v.first << ": " << e;
        }
    EXPECT_EQ(std::count(e.begin(), e.end(), '\n'), 1) << e;
    EXPECT_EQ(e.back(), '\n');
}

INSTANTIATE_TEST_SUITE_P(
    Cas, VisionneuseSansAffichage,
    ::testing::Values(sans_ecran{"NoDisplayNoDriver", [] { return variables{}; }, false, nullptr},
                      sans_ecran{"EmptyDriver",
                                 [] {
                                     return variables{{"SDL_VIDEODRIVER", ""}};
                                 },
                                 false, VIDE_CLASSIQUE},
                      sans_ecran{"DisplayWithNoServer",
                                 [] {
                                     return variables{{"DISPLAY", affichage_sans_serveur()}};
                                 },
                                 false, nullptr},
                      sans_ecran{"XDisplayNeverAnswers", [] { return variables{}; }, false, nullptr,
                                 muet::x},
                      sans_ecran{"WaylandDisplayNeverAnswers", [] { return variables{}; }, false,
                                 nullptr, muet::wayland},
                      sans_ecran{"OffscreenAskedFor",
                                 [] {
                                     return variables{{"SDL_VIDEODRIVER", "offscreen"}};
                                 },
                                 true, SANS_OFFSCREEN_CLASSIQUE},
                      sans_ecran{"DummyAskedFor",
                                 [] {
                                     return variables{{"SDL_VIDEODRIVER", "dummy"}};
                                 },
                                 true, nullptr}),
    [](const ::testing::TestParamInfo<sans_ecran> &i) { return std::string(i.param.nom); });

// Waiting on a display that never answers, Ctrl+C and SIGTERM still end the viewer: at once,
// before it gives the display up after five seconds with its message.
TEST_F(Visionneuse, ASignalEndsTheWaitForADisplayThatNeverAnswers) {
    std::string affichage;
    std::unique_ptr<socket_muet> sourd = affichage_muet(affichage);
    ASSERT_TRUE(sourd) << "no free X display number for a socket";
    lancer({{"DISPLAY", affichage}});
    std::this_thread::sleep_for(2500ms);
    vue->signaler(SIGTERM);
    EXPECT_EQ(vue->attendre(8000ms), std::optional<int>(1));
    EXPECT_EQ(erreur(), "") << "it waited for the display to time out";
}

struct gel {
    const char *nom;
    int signal;
    millisecondes apres; // from the server's stop to the signal
};

void PrintTo(const gel &g, std::ostream *os) {
    *os << g.nom;
}

class VisionneuseAffichageFige : public scenario, public ::testing::WithParamInterface<gel> {};

// A display that stops answering mid-run (the X server stopped, a frozen forwarding) holds the
// viewer inside SDL, whose handlers would only queue a quit that nobody reads: Ctrl+C and
// SIGTERM still end it, with status 1. A signal that comes before the viewer is held, and goes
// to SDL as a quit, ends it all the same once it is.
TEST_P(VisionneuseAffichageFige, ASignalEndsItWithStatusOne) {
    lancer();
    premiere_image();
    x->suspendre();
    std::this_thread::sleep_for(GetParam().apres);
    vue->signaler(GetParam().signal);
    // Half a second of no progress inside SDL, then the watchdog's next look.
    std::optional<int> statut = vue->attendre(1500ms);
    x->reprendre();
    ASSERT_TRUE(statut) << "still running after the signal";
    EXPECT_EQ(*statut, 1);
    EXPECT_EQ(erreur(), "");
}

INSTANTIATE_TEST_SUITE_P(Signaux, VisionneuseAffichageFige,
                         ::testing::Values(gel{"SIGTERM", SIGTERM, 1000ms},
                                           gel{"SIGINT", SIGINT, 1000ms},
                                           gel{"SIGTERMAtOnce", SIGTERM, 0ms}),
                         [](const ::testing::TestParamInfo<gel> &i) {
                             return std::string(i.param.nom);
                         });

// A display that takes two seconds to answer: the opening watchdog has taken Ctrl+C and SIGTERM
// over by then, and gives them back to SDL, whose handler turns Ctrl+C into a quit.
TEST_F(Visionneuse, CtrlCAfterADisplayThatAnsweredSlowlyQuitsWithStatusZero) {
    affichage_lent lent(*x, 2000ms);
    ASSERT_NE(lent.affichage, "") << "no free X display number for a socket";
    lancer({{"DISPLAY", lent.affichage}});
    premiere_image();
    vue->signaler(SIGINT);
    EXPECT_EQ(vue->attendre(2000ms), std::optional<int>(0));
    EXPECT_EQ(erreur(), "");
}

// The viewer on a pseudo-terminal of its own, as started from a terminal with no display: what
// it wrote there, and the terminal's modes before and after.
struct sur_terminal {
    std::string sortie;
    std::optional<int> statut;
    termios avant{}, apres{};
};

sur_terminal lancer_sur_un_terminal(const variables &env, const std::string &dossier) {
    sur_terminal t;
    int maitre = -1, esclave = -1;
    winsize taille{24, 80, 0, 0};
    if (openpty(&maitre, &esclave, nullptr, nullptr, &taille) != 0)
        return t;
    tcgetattr(esclave, &t.avant);
    pid_t pid = fork();
    if (pid == 0) {
        setsid();
        ioctl(esclave, TIOCSCTTY, 0);
        for (int fd = 0; fd <= 2; fd++)
            dup2(esclave, fd);
        for (int fd = 3; fd < 256; fd++)
            close(fd);
        for (const char *nom :
             {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "TERM", "CACA_DRIVER"})
            unsetenv(nom);
        for (const auto &v : env)
            setenv(v.first.c_str(), v.second.c_str(), 1);
        if (chdir(dossier.c_str()) == 0)
            execl(OBJET3D_BINAIRE, OBJET3D_BINAIRE, static_cast<char *>(nullptr));
        _exit(127);
    }
    // The slave stays open here, so that its modes can be read once the viewer is gone.
    auto fin = std::chrono::steady_clock::now() + 10s;
    char tampon[4096];
    for (;;) {
        pollfd p{maitre, POLLIN, 0};
        if (poll(&p, 1, 20) > 0) {
            ssize_t n = read(maitre, tampon, sizeof tampon);
            if (n > 0) {
                t.sortie.append(tampon, size_t(n));
                continue;
            }
        }
        if (t.statut)
            break; // gone, and nothing more to read
        int etat = 0;
        if (waitpid(pid, &etat, WNOHANG) == pid)
            t.statut = WIFEXITED(etat) ? WEXITSTATUS(etat) : -1;
        else if (std::chrono::steady_clock::now() > fin) {
            kill(pid, SIGKILL);
            waitpid(pid, &etat, 0);
            break;
        }
    }
    tcgetattr(esclave, &t.apres);
    close(esclave);
    close(maitre);
    return t;
}

// Every DEC private mode (ESC [ ? N h or l) that the output leaves other than a terminal
// starts with: autowrap (7) and the cursor shown (25), every other one off.
std::string modes_changes(const std::string &sortie) {
    std::map<int, char> etat;
    for (std::size_t i = sortie.find("\x1b[?"); i != std::string::npos;
         i = sortie.find("\x1b[?", i + 1)) {
        std::size_t f = sortie.find_first_not_of("0123456789;", i + 3);
        if (f == std::string::npos || (sortie[f] != 'h' && sortie[f] != 'l'))
            continue;
        std::stringstream nombres(sortie.substr(i + 3, f - i - 3));
        std::string n;
        while (std::getline(nombres, n, ';'))
            if (!n.empty())
                etat[std::stoi(n)] = sortie[f];
    }
    std::string changes;
    for (const auto &m : etat)
        if (m.second != (m.first == 7 || m.first == 25 ? 'h' : 'l'))
            changes += " ?" + std::to_string(m.first) + m.second;
    return changes;
}

struct en_terminal {
    const char *nom;
    variables env;
    bool dessine; // a text driver chosen by the user draws on the terminal before the refusal
};

void PrintTo(const en_terminal &t, std::ostream *os) {
    *os << t.nom;
}

class VisionneuseDansUnTerminal : public scenario,
                                  public ::testing::WithParamInterface<en_terminal> {};

// Started from a terminal with no display, the viewer refuses the driver that SDL falls back
// to and ends with status 1 and its one line, with the terminal as it was: none of a text
// driver's modes left on, nor a line of ncurses' own when TERM is unset.
TEST_P(VisionneuseDansUnTerminal, LeavesItAsItWasWithTheOneLine) {
    const en_terminal &c = GetParam();
    if (c.dessine && !OBJET3D_SDL_CLASSIQUE)
        GTEST_SKIP() << "only the classic SDL 1.2 has libcaca's text driver";
    variables env = c.env;
    env.push_back({"XDG_RUNTIME_DIR", racine + "/session"});
    sur_terminal t = lancer_sur_un_terminal(env, travail);
    ASSERT_TRUE(t.statut) << "still running 10 s later: \"" << t.sortie << "\"";
    EXPECT_EQ(*t.statut, 1) << t.sortie;
    const std::string ligne =
        MESSAGE_SDL + "no display to show on: DISPLAY and WAYLAND_DISPLAY are unset\r\n";
    if (c.dessine) {
        ASSERT_GE(t.sortie.size(), ligne.size()) << t.sortie;
        EXPECT_EQ(t.sortie.substr(t.sortie.size() - ligne.size()), ligne) << t.sortie;
    } else {
        EXPECT_EQ(t.sortie, ligne);
    }
    EXPECT_EQ(modes_changes(t.sortie), "") << "modes left changed in \"" << t.sortie << "\"";
    EXPECT_EQ(t.apres.c_lflag, t.avant.c_lflag) << "local modes (echo, canonical input)";
    EXPECT_EQ(t.apres.c_iflag, t.avant.c_iflag) << "input modes";
    EXPECT_EQ(t.apres.c_oflag, t.avant.c_oflag) << "output modes";
}

INSTANTIATE_TEST_SUITE_P(
    Terminaux, VisionneuseDansUnTerminal,
    ::testing::Values(en_terminal{"TermSet", {{"TERM", "xterm"}}, false},
                      en_terminal{"TermUnset", {}, false},
                      en_terminal{"LibcacasOwnDriverChosen",
                                  {{"TERM", "xterm"}, {"CACA_DRIVER", "ncurses"}},
                                  true}),
    [](const ::testing::TestParamInfo<en_terminal> &i) { return std::string(i.param.nom); });

// Started without standard descriptors, the viewer holds them on the null device: left
// closed, number 2 would go to the display's connection, and a fatal message into it.
TEST_F(Visionneuse, StartedWithItsStandardDescriptorsClosedHoldsThemOnTheNullDevice) {
    vue = std::make_unique<processus>(
        std::vector<std::string>{OBJET3D_BINAIRE},
        variables{{"XDG_RUNTIME_DIR", racine + "/session"}, {"DISPLAY", x->affichage}}, travail, -1,
        processus::FERMES);
    premiere_image();
    for (int fd = 0; fd <= 2; fd++) {
        std::error_code e;
        std::string cible =
            std::filesystem::read_symlink(
                "/proc/" + std::to_string(vue->pid) + "/fd/" + std::to_string(fd), e)
                .string();
        EXPECT_EQ(cible, "/dev/null") << "descriptor " << fd << ": " << e.message();
    }
    taper("Escape");
    EXPECT_EQ(vue->attendre(2000ms), std::optional<int>(0));
}

struct sortie_de_vue {
    const char *nom;
    const char *absent_au_depart; // a car file removed before the start, or nullptr
    const char *absent_ensuite;   // one removed once the first frame is shown, or nullptr
    const char *touche;           // then pressed, or nullptr
    int statut;
};

void PrintTo(const sortie_de_vue &s, std::ostream *os) {
    *os << s.nom;
}

class VisionneuseRendSonAffichage : public scenario,
                                    public ::testing::WithParamInterface<sortie_de_vue> {};

// However the viewer leaves, SDL is shut down on the way, so that a full-screen mode is undone.
TEST_P(VisionneuseRendSonAffichage, ShutsSdlDownOnItsWayOut) {
    const sortie_de_vue &c = GetParam();
    lien_prechargeable temoin(OBJET3D_TEMOIN_QUITTER);
    ASSERT_EQ(temoin.raison, "");
    if (c.absent_au_depart != nullptr)
        std::filesystem::remove(travail + "/" + c.absent_au_depart);
    lancer(avec_temoin(x->env(), temoin.chemin, racine));
    ASSERT_TRUE(annonce_vue(racine + "/annonce.txt", *vue, 3000ms))
        << "the loader did not load the stand-in " << temoin.chemin
        << " from LD_PRELOAD; the viewer's standard error: \"" << erreur() << "\"";
    if (c.touche != nullptr) {
        premiere_image();
        if (c.absent_ensuite != nullptr)
            std::filesystem::remove(travail + "/" + c.absent_ensuite);
        taper(c.touche);
    }
    std::optional<int> statut = vue->attendre(15000ms);
    ASSERT_TRUE(statut) << "still running";
    EXPECT_EQ(*statut, c.statut) << erreur();
    EXPECT_EQ(appels_de_sdl_quit(racine), 1) << "SDL_Quit was not called once";
}

INSTANTIATE_TEST_SUITE_P(
    Sorties, VisionneuseRendSonAffichage,
    ::testing::Values(sortie_de_vue{"NoCarAtStartUp", "voiture2.txt", nullptr, nullptr, 1},
                      sortie_de_vue{"NoCarAtReset", nullptr, "voiture1.txt", "KP_0", 1},
                      sortie_de_vue{"Escape", nullptr, nullptr, "Escape", 0}),
    [](const ::testing::TestParamInfo<sortie_de_vue> &i) { return std::string(i.param.nom); });

struct chemin_de_temoin {
    const char *nom;
    bool par_un_lien; // through lien_prechargeable, or the library's own path
    bool charge;      // what the announcement must then say
};

void PrintTo(const chemin_de_temoin &c, std::ostream *os) {
    *os << c.nom;
}

class TemoinDansUnDossierAvecEspaces : public scenario,
                                       public ::testing::WithParamInterface<chemin_de_temoin> {};

// The stand-in copied into a folder named as a user's checkout may be: its own path, split by
// the loader, is refused and the announcement tells so; the link is taken.
TEST_P(TemoinDansUnDossierAvecEspaces, IsLoadedThroughTheLinkAndItsRefusalIsSeen) {
    const chemin_de_temoin &c = GetParam();
    std::filesystem::path dossier =
        std::filesystem::path(racine) / "Mes projets" / "\xc3\xa9t\xc3\xa9:b";
    std::filesystem::create_directories(dossier);
    std::filesystem::path copie = dossier / "libtemoin_quitter.so";
    std::filesystem::copy_file(OBJET3D_TEMOIN_QUITTER, copie);
    lien_prechargeable lien(copie.string());
    ASSERT_EQ(lien.raison, "");
    EXPECT_EQ(lien.chemin.find_first_of(" :"), std::string::npos) << lien.chemin;
    // Without its cars the viewer ends at start-up, its preloads loaded or not.
    std::filesystem::remove(travail + "/voiture1.txt");
    lancer(avec_temoin(x->env(), c.par_un_lien ? lien.chemin : copie.string(), racine));
    EXPECT_EQ(annonce_vue(racine + "/annonce.txt", *vue, 3000ms), c.charge) << erreur();
    EXPECT_EQ(vue->attendre(15000ms), std::optional<int>(1)) << erreur();
}

INSTANTIATE_TEST_SUITE_P(Chemins, TemoinDansUnDossierAvecEspaces,
                         ::testing::Values(chemin_de_temoin{"OwnPathIsRefused", false, false},
                                           chemin_de_temoin{"LinkIsTaken", true, true}),
                         [](const ::testing::TestParamInfo<chemin_de_temoin> &i) {
                             return std::string(i.param.nom);
                         });

// A full-HD screen under a window manager: the compatibility layer scales the 1024 x 768
// picture to the screen's height, 1440 x 1080, centred between black bars.
class VisionneuseGrandEcran : public scenario {
  protected:
    std::string taille_ecran() const override { return "1920x1080"; }
    void SetUp() override {
        scenario::SetUp();
        if (!HasFatalFailure())
            x->gerer_fenetres(racine + "/openbox-pret");
    }
};

const int GRANDE_LARGEUR = 1920, GRANDE_HAUTEUR = 1080;
const double ECHELLE = 1080.0 / 768.0;
const int BANDE = (GRANDE_LARGEUR - 1440) / 2;

TEST_F(VisionneuseGrandEcran, PointsStaySharpCentredBetweenBlackBars) {
    if (OBJET3D_SDL_CLASSIQUE)
        GTEST_SKIP() << "the classic SDL 1.2 does not scale a full-screen surface to a larger "
                        "screen";
    lancer();
    image ecran = premiere_image();
    ASSERT_EQ(ecran.largeur, GRANDE_LARGEUR);
    ASSERT_EQ(ecran.hauteur, GRANDE_HAUTEUR);
    image modele = depart().rendu();
    std::set<uint32_t> couleurs(modele.pixels.begin(), modele.pixels.end());
    couleurs.insert(0);

    // Blending on the way up would make colours of its own; each lit pixel must also come from
    // a pixel of its colour in the model, where nearest-neighbour scaling takes it from.
    std::set<uint32_t> etrangeres;
    long deplaces = 0;
    int x0 = GRANDE_LARGEUR, x1 = -1, y0 = GRANDE_HAUTEUR, y1 = -1;
    for (int y = 0; y < GRANDE_HAUTEUR; y++)
        for (int xe = 0; xe < GRANDE_LARGEUR; xe++) {
            uint32_t c = ecran.at(xe, y);
            if (c == 0)
                continue;
            if (!couleurs.count(c)) {
                etrangeres.insert(c);
                continue;
            }
            x0 = std::min(x0, xe), x1 = std::max(x1, xe);
            y0 = std::min(y0, y), y1 = std::max(y1, y);
            int sx = int(std::floor((xe - BANDE) / ECHELLE)), sy = int(std::floor(y / ECHELLE));
            bool trouve = false;
            for (int dy = -1; dy <= 1 && !trouve; dy++)
                for (int dx = -1; dx <= 1 && !trouve; dx++) {
                    int mx = sx + dx, my = sy + dy;
                    trouve = mx >= 0 && mx < LARGEUR && my >= 0 && my < HAUTEUR &&
                             modele.at(mx, my) == c;
                }
            deplaces += !trouve;
        }
    EXPECT_TRUE(etrangeres.empty())
        << etrangeres.size() << " colours the scene does not draw; screen in "
        << sauver("couleurs", ecran, nullptr);
    EXPECT_EQ(deplaces, 0) << "lit pixels that no model pixel of their colour scales to; screen in "
                           << sauver("places", ecran, nullptr);

    // The lit part is the model's, scaled about the screen's middle; the bars stay black.
    int m0 = LARGEUR, m1 = -1, n0 = HAUTEUR, n1 = -1;
    for (int y = 0; y < HAUTEUR; y++)
        for (int xm = 0; xm < LARGEUR; xm++)
            if (modele.at(xm, y) != 0) {
                m0 = std::min(m0, xm), m1 = std::max(m1, xm);
                n0 = std::min(n0, y), n1 = std::max(n1, y);
            }
    EXPECT_NEAR(x0, BANDE + m0 * ECHELLE, 2);
    EXPECT_NEAR(x1, BANDE + (m1 + 1) * ECHELLE - 1, 2);
    EXPECT_NEAR(y0, n0 * ECHELLE, 2);
    EXPECT_NEAR(y1, (n1 + 1) * ECHELLE - 1, 2);
    EXPECT_GE(x0, BANDE);
    EXPECT_LT(x1, GRANDE_LARGEUR - BANDE);

    // OpenGL on a machine without a GPU starts a rasterizer thread per core.
    EXPECT_LE(fils_du_processus(vue->pid), 2) << "threads in the viewer";
    EXPECT_EQ(erreur(), "");
}

} // namespace
