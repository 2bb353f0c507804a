// The floor of a frame and the two heaviest frames, repeated so that their medians can be
// compared side by side.
#include "banc.h"

#include <benchmark/benchmark.h>

namespace {

// What every frame must pay whatever it draws: clearing the whole screen and presenting it.
void plancher(benchmark::State &etat) {
    boucle &b = banc_ouvert();
    for (auto _ : etat) {
        SDL_FillRect(ecran, nullptr, b.noir);
        SDL_Flip(ecran);
    }
}

// The viewer's own frame with all three rotations on and one effect, less its 40 ms pause;
// no key is held, so no key work is added.
void pire_image(benchmark::State &etat, bool morphing) {
    boucle &b = banc_ouvert();
    scene s(b.blanc);
    s.rot_x = s.rot_y = s.rot_z = 1;
    if (morphing)
        s.morphing = 1;
    else
        s.explosion = 1;
    b.effacer = 1;
    std::size_t avant = allocations_faites();
    for (auto _ : etat)
        image(b, s);
    etat.counters["allocations"] = benchmark::Counter(double(allocations_faites() - avant),
                                                      benchmark::Counter::kAvgIterations);
}

const int REPETITIONS = 9;

} // namespace

BENCHMARK(plancher)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(REPETITIONS)
    ->ReportAggregatesOnly();
BENCHMARK_CAPTURE(pire_image, morphing, true)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(REPETITIONS)
    ->ReportAggregatesOnly();
BENCHMARK_CAPTURE(pire_image, explosion, false)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(REPETITIONS)
    ->ReportAggregatesOnly();
