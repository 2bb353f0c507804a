#pragma once
// A decimal number read as std::from_chars reads a double, for the standard libraries that lack
// that overload (the build defines OBJET3D_SANS_FROM_CHARS_REEL when a feature check finds it
// missing). Every reading of a real number in the converter goes through lire_decimal, so that a
// file gives the same numbers wherever the converter is built.
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>

namespace decimal_detail {

inline bool chiffre(char c) {
    return c >= '0' && c <= '9';
}

inline bool debute_par(const char *p, const char *fin, const char *mot) {
    for (; *mot != '\0'; ++p, ++mot)
        if (p == fin || std::tolower(static_cast<unsigned char>(*p)) != *mot)
            return false;
    return true;
}

// The end of the longest prefix of [p, fin) that from_chars takes in its general format, or p:
// "inf", "infinity", "nan" or "nan(chars)", or digits with at most one point and at least one
// digit, then an exponent only when it has digits. `non_nul` tells whether a digit before the
// exponent is not 0.
inline const char *fin_du_nombre(const char *p, const char *fin, bool &non_nul, bool &fini) {
    non_nul = false;
    fini = true;
    const char *debut = p;
    if (p != fin && *p == '-')
        ++p;
    if (debute_par(p, fin, "inf")) {
        fini = false;
        return p + (debute_par(p, fin, "infinity") ? 8 : 3);
    }
    if (debute_par(p, fin, "nan")) {
        fini = false;
        const char *q = p + 3;
        if (q != fin && *q == '(') {
            const char *r = q + 1;
            while (r != fin && (std::isalnum(static_cast<unsigned char>(*r)) || *r == '_'))
                ++r;
            if (r != fin && *r == ')')
                return r + 1;
        }
        return q;
    }
    bool chiffres = false;
    for (; p != fin && chiffre(*p); ++p) {
        chiffres = true;
        non_nul |= *p != '0';
    }
    if (p != fin && *p == '.')
        for (++p; p != fin && chiffre(*p); ++p) {
            chiffres = true;
            non_nul |= *p != '0';
        }
    if (!chiffres)
        return debut;
    if (p != fin && (*p == 'e' || *p == 'E')) {
        const char *q = p + 1;
        if (q != fin && (*q == '+' || *q == '-'))
            ++q;
        if (q != fin && chiffre(*q)) {
            while (q != fin && chiffre(*q))
                ++q;
            p = q;
        }
    }
    return p;
}

} // namespace decimal_detail

// What std::from_chars(debut, fin, v) does for a double, made of strtod, which rounds correctly
// as from_chars does: strtod sees only the text from_chars would take, so that its wider syntax
// (a leading '+' or space, hexadecimal) never applies. Out of range (a finite text beyond the
// largest double, or a non-zero one below the smallest), v is left as it was.
inline std::from_chars_result decimal_par_strtod(const char *debut, const char *fin, double &v) {
    bool non_nul = false, fini = true;
    const char *apres = decimal_detail::fin_du_nombre(debut, fin, non_nul, fini);
    if (apres == debut)
        return {debut, std::errc::invalid_argument};
    const std::string texte(debut, apres);
    const double r = std::strtod(texte.c_str(), nullptr);
    if (fini && (std::isinf(r) || (r == 0 && non_nul)))
        return {apres, std::errc::result_out_of_range};
    v = r;
    return {apres, std::errc()};
}

inline std::from_chars_result lire_decimal(const char *debut, const char *fin, double &v) {
#ifdef OBJET3D_SANS_FROM_CHARS_REEL
    return decimal_par_strtod(debut, fin, v);
#else
    return std::from_chars(debut, fin, v);
#endif
}
