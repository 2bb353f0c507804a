// The reading of real numbers made of strtod, for the standard libraries without from_chars for
// double, against from_chars itself: the same text taken, the same error, the same bits.
#include "decimal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string chiffres(std::size_t n, char c) {
    return std::string(n, c);
}

std::vector<std::string> textes_delicats() {
    std::vector<std::string> t = {
        // Syntax: what is taken and where the reading stops.
        "0", "-0", "12", "-12.5", ".5", "5.", "-.5", "-5.", ".", "-", "-.", "", "+1", " 1", "\t1",
        "0x10", "0X1p3", "00012", "-000.000", "1e", "1e+", "1e-", "1E5", "1e+05x", "1.5e", "e5",
        "-.e1", "1..2", "1.2.3", "1,5", "1e5.5", "12abc", "1_000",
        // Infinities and NaNs, as words of either case, with or without a payload.
        "inf", "-inf", "INF", "Infinity", "-infinity", "infinit", "infx", "in", "nan", "-nan",
        "NaN", "nan(123)", "nan(abc_1)", "nan(", "nan(1", "nan()", "nan( )", "na",
        // Correct rounding: halfway between two doubles, and a hair on either side.
        "9007199254740993", "9007199254740993.0000000000000000001",
        "9007199254740992.9999999999999999999", "2.2250738585072011e-308",
        "2.2250738585072012e-308", "0.1", "0.30000000000000004", "1.7976931348623157e308",
        "1.7976931348623158e308", "1.7976931348623159e308", "179769313486231580793728971405301e276",
        // Denormals, the smallest, and below it: to the nearest or out of range.
        "4.9406564584124654e-324", "2.4703282292062327e-324", "2.4703282292062328e-324", "3e-324",
        "2e-324", "1e-320", "-1e-320", "1e-400", "-1e-400", "0e-400", "0e999999999",
        // Beyond a double, exponents that overflow any integer.
        "1e400", "-1e400", "1e309", "1e-5000000000000", "1e5000000000000",
        "0.0000000000000000000000000000001e-300"};
    // Mantissas of 800 digits: long texts rounded as a whole, not by their first digits.
    t.push_back("1." + chiffres(800, '0') + "1");
    t.push_back("9007199254740992." + chiffres(790, '0') + "1");
    t.push_back("4503599627370496.5" + chiffres(790, '0'));
    t.push_back("4503599627370496.5" + chiffres(790, '0') + "1");
    t.push_back(chiffres(800, '9'));
    t.push_back("0." + chiffres(800, '0') + "5");
    t.push_back(chiffres(400, '1') + "e-700");
    return t;
}

TEST(Decimal, MemeLectureQueFromChars) {
    for (const std::string &texte : textes_delicats()) {
        SCOPED_TRACE("« " + texte + " »");
        const char *debut = texte.data(), *fin = debut + texte.size();
        double attendu = 42, lu = 42;
        const std::from_chars_result a = std::from_chars(debut, fin, attendu);
        const std::from_chars_result b = decimal_par_strtod(debut, fin, lu);
        EXPECT_EQ(b.ptr - debut, a.ptr - debut);
        EXPECT_EQ(int(b.ec), int(a.ec));
        if (std::isnan(attendu)) {
            EXPECT_TRUE(std::isnan(lu));
            EXPECT_EQ(std::signbit(lu), std::signbit(attendu));
        } else {
            std::uint64_t x, y;
            std::memcpy(&x, &attendu, 8);
            std::memcpy(&y, &lu, 8);
            EXPECT_EQ(y, x) << lu << " au lieu de " << attendu;
        }
    }
}

// A text cut short by its end, not by a NUL: the reading never looks past `fin`.
TEST(Decimal, SArreteALaFinDonnee) {
    const std::string texte = "12.5e3";
    for (std::size_t n = 0; n <= texte.size(); ++n) {
        SCOPED_TRACE(n);
        double attendu = 42, lu = 42;
        const char *debut = texte.data();
        const std::from_chars_result a = std::from_chars(debut, debut + n, attendu);
        const std::from_chars_result b = decimal_par_strtod(debut, debut + n, lu);
        EXPECT_EQ(b.ptr, a.ptr);
        EXPECT_EQ(int(b.ec), int(a.ec));
        EXPECT_EQ(lu, attendu);
    }
}

} // namespace
