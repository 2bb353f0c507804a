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
    // Zero stays the origin: every coordinate to come is a float, kept as it is.
    void origine_nulle() { fixee = true; }
    void reserve(std::size_t n) { points.reserve(n); }

    // A finite point of the source. One farther from the origin than a float reaches (beyond
    // 3.4e38) is kept at the float's largest, and the cloud marked: its extent overflows, which
    // verifier_etendue refuses once the reading, and any fault of the file's, is done.
    void ajouter(double x, double y, double z) {
        if (!fixee) {
            o = {x, y, z};
            fixee = true;
        }
        point_f p{float(x - o.x), float(y - o.y), float(z - o.z)};
        if (std::isinf(p.x) || std::isinf(p.y) || std::isinf(p.z)) {
            deborde = true;
            p = {borne(p.x), borne(p.y), borne(p.z)};
        }
        if (points.empty())
            b = h = p;
        b = {std::min(b.x, p.x), std::min(b.y, p.y), std::min(b.z, p.z)};
        h = {std::max(h.x, p.x), std::max(h.y, p.y), std::max(h.z, p.z)};
        points.push_back(p);
    }
    // The box of the points, from the origin, kept as they come: the work after the reading
    // needs it first, and a pass over millions of points for it alone costs as much.
    point bas() const { return {double(b.x), double(b.y), double(b.z)}; }
    point haut() const { return {double(h.x), double(h.y), double(h.z)}; }
    bool deborde_des_flottants() const { return deborde; }

    std::size_t size() const { return points.size(); }
    bool empty() const { return points.empty(); }
    // Point i from the origin, in double precision: the float's exact value.
    point operator[](std::size_t i) const {
        const point_f &p = points[i];
        return {double(p.x), double(p.y), double(p.z)};
    }
    point origine() const { return o; }
    const std::vector<point_f> &tous() const { return points; }
    void vider() { std::vector<point_f>().swap(points); }

  private:
    static float borne(float v) {
        return std::isinf(v) ? std::copysign(std::numeric_limits<float>::max(), v) : v;
    }

    std::vector<point_f> points;
    point_f b{0, 0, 0}, h{0, 0, 0};
    point o{0, 0, 0};
    bool fixee = false, deborde = false;
};
