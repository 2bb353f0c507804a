/*
 * Counts the calling thread's allocations through a replaced global operator new, and opens the
 * viewer on first request for benchmarks to share.
 */
#include "banc.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <unistd.h>

namespace {
// Per thread, so that the count costs a plain increment inside the timed loops.
thread_local std::size_t nb_allocations = 0;
} // namespace

void *operator new(std::size_t taille) {
    ++nb_allocations;
    // malloc(0) may return null, which would pass for exhaustion here, so an empty request takes
    // one byte.
    if (void *p = std::malloc(taille == 0 ? 1 : taille))
        return p;
    throw std::bad_alloc();
}

void operator delete(void *p) noexcept {
    std::free(p);
}
void operator delete(void *p, std::size_t) noexcept {
    std::free(p);
}

std::size_t allocations_faites() {
    return nb_allocations + vecteur::allocations();
}

static void sans_pause(Uint32) {}

boucle &banc_ouvert() {
    static boucle *b = [] {
        if (chdir(OBJET3D_DONNEES) != 0) {
            std::perror(OBJET3D_DONNEES);
            std::exit(1);
        }
        // Static, because the pointer returned must outlive this lambda.
        static boucle ouverte;
        demarrer(ouverte);
        ouverte.pause = sans_pause;
        return &ouverte;
    }();
    return *b;
}
