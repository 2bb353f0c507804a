#ifndef CUBE_H
#define CUBE_H

#include "objet3d.h"

// A yellow wireframe cube of side 100 about the origin: twelve edges of 100 points each.
class cube : public objet3d {
  public:
    cube();
    void reset();
};

#endif
