#include "scenario.h"

#include <cctype>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using horloge = std::chrono::steady_clock;

void scenario::SetUp() {
    const char *tmp = std::getenv("TMPDIR");
    std::string modele = std::string(tmp != nullptr ? tmp : "/tmp") + "/objet3d-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(&modele[0]), nullptr);
    racine = modele;
    travail = racine + "/travail";
    fs::create_directory(travail);
    for (const char *nom : {"voiture1.txt", "voiture2.txt"})
        fs::copy_file(fs::path(OBJET3D_DONNEES) / nom, fs::path(travail) / nom);
    // A desktop session has a runtime folder of its own; without one libwayland complains.
    fs::create_directory(racine + "/session");
    fs::permissions(racine + "/session", fs::perms::owner_all);
    x = std::make_unique<serveur_x>(racine + "/xvfb.txt", taille_ecran());
}

void scenario::TearDown() {
    if (HasFailure() && vue) {
        std::optional<int> s = vue->attendre(0ms);
        std::cout << "viewer " << (s ? "ended with status " + std::to_string(*s) : "running")
                  << ", its standard error: \"" << erreur() << "\"\n";
    }
    vue.reset();
    x.reset();
    if (HasFailure()) {
        std::ifstream f(racine + "/xvfb.txt");
        std::cout << "Xvfb's messages:\n" << f.rdbuf() << "\n";
    }
    std::error_code e;
    fs::remove_all(racine, e);
}

void scenario::lancer() {
    lancer(x->env());
}

void scenario::lancer(const variables &env) {
    std::string chemin = racine + "/erreur.txt";
    int fd = open(chemin.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    variables tout = {{"XDG_RUNTIME_DIR", racine + "/session"}};
    tout.insert(tout.end(), env.begin(), env.end());
    vue = std::make_unique<processus>(std::vector<std::string>{OBJET3D_BINAIRE}, tout, travail, -1,
                                      fd);
    close(fd);
}

std::string scenario::erreur() const {
    std::ifstream f(racine + "/erreur.txt", std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// --delay 0: the key-up follows its key-down at once, so both are queued before the viewer
// takes the next event and the key acts exactly once. xdotool wraps a keypad key in a press and
// a release of NumLock (down NumLock, down key, up NumLock, up key); the viewer takes those one
// a frame and does nothing with them, and the key's own down is still followed by an event in
// the next frame, so a keypad tap acts once as well.
void scenario::taper(const std::string &touche) {
    x->touches({"key", "--delay", "0", touche});
}

bool scenario::attendre(const std::function<bool(const image &)> &condition, millisecondes limite,
                        image &ecran, const std::string &quoi) {
    auto fin = horloge::now() + limite;
    for (;;) {
        ecran = x->capture();
        if (condition(ecran))
            return true;
        if (vue && !vue->vivant()) {
            ADD_FAILURE() << "the viewer ended while waiting for " << quoi
                          << "; its standard error: \"" << erreur() << "\"";
            return false;
        }
        if (horloge::now() >= fin) {
            ADD_FAILURE() << "no " << quoi << " within " << limite.count() << " ms; screen in "
                          << sauver(quoi, ecran, nullptr);
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
}

// 120 ms is at least two frames of the viewer; three captures alike over 240 ms leave no doubt
// even when a loaded machine stretches the frames.
image scenario::stable(millisecondes limite) {
    auto fin = horloge::now() + limite;
    image avant = x->capture();
    int pareilles = 0;
    for (;;) {
        std::this_thread::sleep_for(120ms);
        image apres = x->capture();
        pareilles = apres == avant ? pareilles + 1 : 0;
        if (pareilles == 2)
            return apres;
        if (horloge::now() >= fin) {
            ADD_FAILURE() << "the screen did not come to rest within " << limite.count() << " ms";
            return apres;
        }
        avant = std::move(apres);
    }
}

image scenario::premiere_image() {
    image ecran;
    bool allume = attendre(
        [](const image &im) {
            for (uint32_t p : im.pixels)
                if (p != 0)
                    return true;
            return false;
        },
        15000ms, ecran, "first frame");
    return allume ? stable() : ecran;
}

::testing::AssertionResult scenario::montre(const image &attendu, const std::string &nom,
                                            millisecondes limite) {
    auto fin = horloge::now() + limite;
    image ecran = x->capture();
    while (ecran != attendu && horloge::now() < fin && (!vue || vue->vivant())) {
        std::this_thread::sleep_for(10ms);
        ecran = x->capture();
    }
    auto echec = [&](const std::string &quoi) {
        ecarts e = comparer(ecran, attendu);
        return ::testing::AssertionFailure()
               << nom << ": " << quoi << ", " << e.nombre << " pixels differ in x " << e.x0 << ".."
               << e.x1 << ", y " << e.y0 << ".." << e.y1 << "; pictures in "
               << sauver(nom, ecran, &attendu);
    };
    if (ecran != attendu)
        return echec(vue && !vue->vivant() ? "the viewer ended" : "never shown");
    // A key that acted twice would show the right picture for one frame only.
    auto tenue = horloge::now() + 250ms;
    while (horloge::now() < tenue) {
        std::this_thread::sleep_for(20ms);
        ecran = x->capture();
        if (ecran != attendu)
            return echec("shown, then changed");
    }
    return ::testing::AssertionSuccess();
}

std::string scenario::sauver(const std::string &nom, const image &ecran, const image *attendu) {
    const ::testing::TestInfo *t = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string test = std::string(t->test_suite_name()) + "." + t->name();
    for (char &c : test)
        if (c == '/')
            c = '_';
    fs::path dossier = fs::path(OBJET3D_E2E_ECHECS) / test;
    std::error_code e;
    fs::create_directories(dossier, e);
    std::string base = nom;
    for (char &c : base)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-')
            c = '_';
    ecrire_png((dossier / (base + "-ecran.png")).string(), ecran);
    if (attendu != nullptr) {
        ecrire_png((dossier / (base + "-attendu.png")).string(), *attendu);
        ecrire_png((dossier / (base + "-ecarts.png")).string(), image_des_ecarts(ecran, *attendu));
    }
    return dossier.string();
}
