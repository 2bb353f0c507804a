// The viewer up to its first frame presented: SDL, the video mode, the eight clouds read and
// placed, one whole frame without its pause. The car files are read from the working directory.
#include "main.h"

static void sans_pause(Uint32) {}

int main() {
    boucle b;
    demarrer(b);
    scene s(b.blanc);
    b.pause = sans_pause;
    image(b, s);
    return 0;
}
