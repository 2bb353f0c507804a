#pragma once
// The converter's lines for the user, "FICHIER : raison", the same from the command and from the
// web page's worker.
#include <string>

// Control bytes from a file's name or content are shown escaped, so that none reaches the
// terminal (ESC, BEL) and a refusal stays one line: C0 and DEL as \n, \t or \xHH, the C1
// controls (U+0080 to U+009F) as \u0080 to \u009f. The rest, accents included, is as given.
std::string lisible(const std::string &texte);

// The line, without its newline: the file, then what became of it.
std::string ligne_pour(const std::string &fichier, const std::string &raison);
