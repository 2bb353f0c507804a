#pragma once
// A point in double precision, as the work on objects uses it, and in single precision, as a
// large cloud is held.
struct point {
    double x, y, z;
};

// Made without a value: a cloud's places are made by the million before threads fill them,
// and zeroing them first would be one more pass over all of them, on one core, that also
// takes the memory's pages from the system there rather than on the threads that write them.
struct point_f {
    point_f() {}
    point_f(float x, float y, float z) : x(x), y(y), z(z) {}
    float x, y, z;
};
