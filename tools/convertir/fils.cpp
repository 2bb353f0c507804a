/*
 * Decides how many threads to use and runs the numbered parts of a job on them, holding back
 * exceptions until every thread has been joined.
 */
#include "fils.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <sched.h>
#include <thread>
#include <vector>

namespace {

// The cores this process may run on: hardware_concurrency counts the machine's, which is too
// many under taskset or a container's CPU set.
unsigned coeurs_permis() {
    cpu_set_t permis;
    if (sched_getaffinity(0, sizeof permis, &permis) == 0 && CPU_COUNT(&permis) > 0)
        return unsigned(CPU_COUNT(&permis));
    return std::max(1u, std::thread::hardware_concurrency());
}

} // namespace

unsigned nombre_de_fils() {
    // A value that is not entirely a number from 1 to 64, such as "8x" or "0", is ignored and the
    // cores decide.
    if (const char *force = std::getenv("OBJET3D_FILS")) {
        char *fin = nullptr;
        long n = std::strtol(force, &fin, 10);
        if (fin != force && *fin == '\0' && n >= 1 && n <= 64)
            return unsigned(n);
    }
    return std::clamp(coeurs_permis(), 1u, 8u);
}

void en_parallele(unsigned n, const std::function<void(unsigned)> &travail) {
    std::vector<std::exception_ptr> erreurs(n);
    auto part = [&](unsigned k) {
        try {
            travail(k);
        } catch (...) {
            // An exception escaping a thread would end the program. Each part writes only its own
            // slot, so no lock is needed.
            erreurs[k] = std::current_exception();
        }
    };
    std::vector<std::thread> fils;
    for (unsigned k = 1; k < n; ++k)
        fils.emplace_back(part, k);
    if (n > 0)
        part(0);
    for (std::thread &f : fils)
        f.join();
    for (const std::exception_ptr &e : erreurs)
        if (e)
            std::rethrow_exception(e);
}
