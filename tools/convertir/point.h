#pragma once
// A point in double precision, as the work on objects uses it, and in single precision, as a
// large cloud is held.
struct point {
    double x, y, z;
};

struct point_f {
    float x, y, z;
};
