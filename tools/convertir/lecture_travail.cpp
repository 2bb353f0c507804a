/*
 * Runs the reading and the caller's work under one set of handlers, so that a failure of either
 * leaves as one shortened reason.
 */
#include "lecture_travail.h"

#include "erreur.h"
#include "lecture.h"

#include <exception>
#include <new>

points_lus lire_puis_travailler(const std::string &chemin, const suivi &avance,
                                const travail_sur_objet &travail) {
    points_lus lus;
    try {
        objet_lu objet = lire_objet(chemin, avance);
        // Copied before the work runs: it may change the object, and the handler below needs the
        // count.
        lus.sans_mesure = objet.sans_mesure;
        lus.origine = objet.origine;
        try {
            lus.points = travail(objet);
        } catch (const erreur_conversion &ex) {
            if (!lus.sans_mesure)
                throw;
            throw erreur_conversion(std::string(ex.what()) + " ; " +
                                    points_sans_mesure(lus.sans_mesure));
        }
    } catch (const erreur_conversion &ex) {
        throw erreur_conversion(abrege(ex.what()));
    } catch (const std::bad_alloc &) {
        // Must come before std::exception, its base, which would turn it into "illisible".
        throw;
    } catch (const std::exception &ex) {
        throw erreur_conversion(abrege(std::string("illisible (") + ex.what() + ")"));
    } catch (...) {
        throw erreur_conversion("illisible");
    }
    return lus;
}

std::string abrege(std::string message) {
    const std::size_t plus_long = 1000;
    if (message.size() <= plus_long)
        return message;
    const bool parenthese = message.back() == ')';
    std::size_t fin = plus_long;
    // Bytes 10xxxxxx continue a UTF-8 character: with a two-byte "é" at 999 and 1000, fin steps
    // back to 999 and the whole letter goes.
    while (fin > 0 && (static_cast<unsigned char>(message[fin]) & 0xc0) == 0x80)
        --fin;
    message.resize(fin);
    return message + (parenthese ? " […])" : " […]");
}

std::string points_sans_mesure(std::size_t n) {
    return std::to_string(n) + " points sans mesure (NaN) écartés";
}
