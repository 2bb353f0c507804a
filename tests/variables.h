#ifndef VARIABLES_H
#define VARIABLES_H

#include <cstdlib>

// Sets an environment variable of this process, or removes it when `valeur` is nullptr.
// Windows' C library has neither setenv nor unsetenv, and an empty value removes the variable.
inline void poser_variable(const char *nom, const char *valeur) {
#ifdef _WIN32
    _putenv_s(nom, valeur != nullptr ? valeur : "");
#else
    if (valeur != nullptr)
        setenv(nom, valeur, 1);
    else
        unsetenv(nom);
#endif
}

#endif
