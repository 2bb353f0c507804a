#include "fils.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

unsigned nombre_de_fils() {
    if (const char *force = std::getenv("OBJET3D_FILS")) {
        char *fin = nullptr;
        long n = std::strtol(force, &fin, 10);
        if (fin != force && *fin == '\0' && n >= 1 && n <= 64)
            return unsigned(n);
    }
    return std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
}
