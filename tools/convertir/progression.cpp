#include "progression.h"

#include <cstdio>
#include <exception>
#include <unistd.h>

bool sortie_erreur_terminal() {
    return isatty(fileno(stderr)) == 1;
}

namespace {

// Une copie du terminal d'erreur, prise avant que la lecture ne détourne la sortie d'erreur pour
// en recueillir les messages : la barre reste visible pendant ce temps.
std::FILE *terminal() {
    static std::FILE *flux = [] {
        int copie = dup(fileno(stderr));
        std::FILE *f = copie >= 0 ? fdopen(copie, "w") : nullptr;
        return f ? f : stderr;
    }();
    return flux;
}

} // namespace

progression::progression(const char *etape, bool active) : etape(etape), active(active) {
    if (active)
        terminal();
}

progression::~progression() {
    finir();
}

void progression::avancer(double fraction) {
    if (!active)
        return;
    int pour_cent = fraction <= 0 ? 0 : fraction >= 1 ? 100 : int(fraction * 100);
    if (pour_cent == affiche)
        return;
    affiche = pour_cent;
    const int largeur = 30;
    char barre[largeur + 1];
    for (int i = 0; i < largeur; ++i)
        barre[i] = i < pour_cent * largeur / 100 ? '#' : ' ';
    barre[largeur] = '\0';
    std::fprintf(terminal(), "\r%-16s [%s] %3d %%", etape, barre, pour_cent);
    std::fflush(terminal());
}

void progression::finir() {
    if (!active || affiche < 0)
        return;
    avancer(1);
    std::fputc('\n', terminal());
    std::fflush(terminal());
    active = false;
}
