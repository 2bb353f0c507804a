#ifndef SPHERE_H
#define SPHERE_H

#include "objet3d.h"

// Six coloured rings of 200 points, parallel to the screen and stacked in depth like circles
// of latitude of a ball of radius about 70.
class sphere : public objet3d {
  public:
    sphere();
    void reset();
};

#endif
