// The converter's threads in the web page's worker: none. Without cross-origin isolation the page
// has no SharedArrayBuffer, so WebAssembly has one thread there; the parts are worked in turn on
// it, which changes nothing in the output (the converter's tests check that it never depends on
// the number of threads).
#include "fils.h"

#include <exception>
#include <vector>

unsigned nombre_de_fils() {
    return 1;
}

void en_parallele(unsigned n, const std::function<void(unsigned)> &travail) {
    std::vector<std::exception_ptr> erreurs(n);
    for (unsigned k = 0; k < n; ++k) {
        try {
            travail(k);
        } catch (...) {
            erreurs[k] = std::current_exception();
        }
    }
    for (const std::exception_ptr &e : erreurs)
        if (e)
            std::rethrow_exception(e);
}
