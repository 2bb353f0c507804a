#ifndef PYRAMIDE_H
#define PYRAMIDE_H

#include "objet3d.h"

// A wireframe square pyramid: apex at the origin, base of side 150 in the plane y = 75 (below
// the apex on screen), eight edges of 150 points each.
class pyramide : public objet3d {
  public:
    pyramide();
    void reset();
};

#endif
