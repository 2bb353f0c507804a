#pragma once
// How many threads the converter's heavy steps use (the text parsing, the cloud thinning): the
// cores the process may run on (its CPU affinity, as taskset or a container sets it), at most 8.
// OBJET3D_FILS=N forces N (1 to 64): the tests use it to check that the output never depends
// on it.
#include <functional>

unsigned nombre_de_fils();

// travail(0) .. travail(n - 1), each on a thread of its own but the first, which runs on the
// caller's; returns when all are done. The first exception thrown, by part number, is thrown
// again here.
void en_parallele(unsigned n, const std::function<void(unsigned)> &travail);
