#pragma once
// A cloud's points as a reader hands them over, held as floats from an origin in double
// precision: half the memory of three doubles, which a scan of tens of millions of points needs,
// and still fine-grained, as the coordinates are small beside the origin (a map's large
// coordinates lose nothing of their span). The origin is the first point handed over, or zero
// for a source whose coordinates are floats already: those are then held exactly.
#include "point.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

class nuage_lu {
  public:
    // The box of some points from the origin, and whether one of them lay beyond a float's
    // reach: what ajouter keeps of the points, and what each thread filling its own places
    // keeps of its share, added afterwards.
    struct etendue {
        point_f b{0, 0, 0}, h{0, 0, 0};
        bool vide = true, deborde = false;

        void inclure(const point_f &p) {
            if (vide)
                b = h = p;
            vide = false;
            b = {std::min(b.x, p.x), std::min(b.y, p.y), std::min(b.z, p.z)};
            h = {std::max(h.x, p.x), std::max(h.y, p.y), std::max(h.z, p.z)};
        }
        void inclure(const etendue &e) {
            if (!e.vide) {
                inclure(e.b);
                inclure(e.h);
            }
            deborde = deborde || e.deborde;
        }
    };

    // Zero stays the origin: every coordinate to come is a float, kept as it is.
    void origine_nulle() { fixee = true; }
    // The origin, unless one is set already: the first point to come.
    void fixer_origine(const point &p) {
        if (!fixee)
            o = p;
        fixee = true;
    }
    // Room for n points made at once. The system may be asked to give it in large pages (the
    // reading's child process on Linux sets how, with madvise): the faults of a cloud's hundreds
    // of megabytes, one a 4 kB page, cost as much as decoding it.
    void reserve(std::size_t n) {
        points.reserve(n);
        if (grandes_pages != nullptr && n > 0)
            grandes_pages(points.data(), n * sizeof(point_f));
    }
    static inline void (*grandes_pages)(void *debut, std::size_t octets) = nullptr;

    // A finite point of the source. One farther from the origin than a float reaches (beyond
    // 3.4e38) is kept at the float's largest, and the cloud marked: its extent overflows, which
    // verifier_etendue refuses once the reading, and any fault of the file's, is done.
    void ajouter(double x, double y, double z) {
        fixer_origine({x, y, z});
        points.push_back(en_flottants(x, y, z, boite));
    }

    // n places more, from the one returned on, holding no value yet, for threads to fill apart
    // with poser (each its own places and its own etendue, added afterwards with
    // ajouter_etendue); what is not filled is given back with retirer_depuis. The origin must
    // be set first.
    std::size_t agrandir(std::size_t n) {
        std::size_t debut = points.size();
        points.resize(debut + n);
        return debut;
    }
    void poser(std::size_t i, double x, double y, double z, etendue &e) {
        points[i] = en_flottants(x, y, z, e);
    }
    void ajouter_etendue(const etendue &e) { boite.inclure(e); }
    // The places from `debut` on given back, unfilled or not to be kept.
    void retirer_depuis(std::size_t debut) { points.resize(debut); }

    // The box of the points, from the origin, kept as they come: the work after the reading
    // needs it first, and a pass over millions of points for it alone costs as much.
    point bas() const { return {double(boite.b.x), double(boite.b.y), double(boite.b.z)}; }
    point haut() const { return {double(boite.h.x), double(boite.h.y), double(boite.h.z)}; }
    bool deborde_des_flottants() const { return boite.deborde; }

    std::size_t size() const { return points.size(); }
    bool empty() const { return points.empty(); }
    // Point i from the origin, in double precision: the float's exact value.
    point operator[](std::size_t i) const {
        const point_f &p = points[i];
        return {double(p.x), double(p.y), double(p.z)};
    }
    point origine() const { return o; }
    const std::vector<point_f> &tous() const { return points; }

  private:
    point_f en_flottants(double x, double y, double z, etendue &e) const {
        point_f p{float(x - o.x), float(y - o.y), float(z - o.z)};
        if (std::isinf(p.x) || std::isinf(p.y) || std::isinf(p.z)) {
            e.deborde = true;
            p = {borne(p.x), borne(p.y), borne(p.z)};
        }
        e.inclure(p);
        return p;
    }
    static float borne(float v) {
        return std::isinf(v) ? std::copysign(std::numeric_limits<float>::max(), v) : v;
    }

    std::vector<point_f> points;
    etendue boite;
    point o{0, 0, 0};
    bool fixee = false;
};
