/*
 * Escapes control characters in one pass over the bytes, for the file's name and the reason alike,
 * before joining them.
 */
#include "message.h"

#include <cstdio>

std::string lisible(const std::string &texte) {
    std::string r;
    char code[8];
    for (std::size_t i = 0; i < texte.size(); ++i) {
        unsigned char o = static_cast<unsigned char>(texte[i]);
        // Zero past the end, so a final lone 0xc2 is copied as it is.
        unsigned char suivant = i + 1 < texte.size() ? static_cast<unsigned char>(texte[i + 1]) : 0;
        if (o == '\n') {
            r += "\\n";
        } else if (o == '\t') {
            r += "\\t";
        } else if (o < 0x20 || o == 0x7f) {
            std::snprintf(code, sizeof code, "\\x%02x", o);
            r += code;
        } else if (o == 0xc2 && suivant >= 0x80 && suivant <= 0x9f) {
            std::snprintf(code, sizeof code, "\\u%04x", suivant);
            r += code;
            ++i;
        } else {
            r += char(o);
        }
    }
    return r;
}

std::string ligne_pour(const std::string &fichier, const std::string &raison) {
    return lisible(fichier) + " : " + lisible(raison);
}
