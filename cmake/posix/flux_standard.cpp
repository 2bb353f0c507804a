// Linked into the viewer on POSIX systems only (CMakeLists.txt), as build glue beside the
// portable sources: a standard descriptor (0, 1 or 2) that the viewer was started without is
// opened on the null device before main. Left closed, its number would go to the next file the
// process opens, the display's connection say, and a message meant for standard error would be
// written into that.

#include <fcntl.h>
#include <unistd.h>

namespace {

struct flux_standard_ouverts {
    flux_standard_ouverts() {
        for (int fd = 0; fd <= 2; fd++) {
            if (fcntl(fd, F_GETFD) != -1)
                continue;
            // The lowest free number, this one: those below it are open by now.
            int nul = open("/dev/null", O_RDWR);
            if (nul >= 0 && nul != fd) {
                dup2(nul, fd);
                close(nul);
            }
        }
    }
} au_chargement;

} // namespace
