// From exec to the first frame presented, as the user waits for it: loading, SDL, the video
// mode, the scene with its car files, one frame. Wall-clock time, since it is spent in a child.
#include "banc.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

namespace {

void demarrage(benchmark::State &etat) {
    banc_ouvert(); // the child reads the car files from our working directory
    char chemin[] = OBJET3D_PREMIERE_IMAGE;
    char *arguments[] = {chemin, nullptr};
    for (auto _ : etat) {
        pid_t pid;
        int statut = 0;
        if (posix_spawn(&pid, chemin, nullptr, nullptr, arguments, environ) != 0 ||
            waitpid(pid, &statut, 0) != pid || !WIFEXITED(statut) || WEXITSTATUS(statut) != 0) {
            etat.SkipWithError("objet3d_premiere_image did not start or failed");
            break;
        }
    }
}

} // namespace

BENCHMARK(demarrage)->Unit(benchmark::kMillisecond)->UseRealTime();
