#pragma once
// How many threads the cloud thinning uses: the machine's cores, at most 8. OBJET3D_FILS=N
// forces N (1 to 64): the tests use it to check that the output never depends on it.
unsigned nombre_de_fils();
