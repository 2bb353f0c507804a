#ifndef FICHIERS_H
#define FICHIERS_H

#include <cstdio>

// Never returns a null stream: a file that cannot be opened ends the program with status 1.
FILE *ouvrir_fichier(char *chemin, char *mode);
void fermer_fichier(FILE *f);

#endif
