// Each operation of a frame or of a key alone, on the clouds of a freshly built scene.
#include "banc.h"

#include <benchmark/benchmark.h>

namespace {

objet3d &montre(scene &s, int i) {
    objet3d *montres[4] = {&s.cube1, &s.sphere1, &s.pyramide1, &s.voiture1};
    return *montres[i];
}

void compter(benchmark::State &etat, std::size_t avant) {
    etat.counters["allocations"] = benchmark::Counter(double(allocations_faites() - avant),
                                                      benchmark::Counter::kAvgIterations);
}

void rotation(benchmark::State &etat) {
    scene s(banc_ouvert().blanc);
    std::size_t avant = allocations_faites();
    for (auto _ : etat)
        s.cube1.rotation(&s.mat_y);
    compter(etat, avant);
}

// Clouds differ only in how many of their points fall on the screen.
void dessin(benchmark::State &etat, int i) {
    scene s(banc_ouvert().blanc);
    objet3d &o = montre(s, i);
    SDL_LockSurface(ecran);
    std::size_t avant = allocations_faites();
    for (auto _ : etat)
        o.dessine();
    compter(etat, avant);
    SDL_UnlockSurface(ecran);
}

// The start-up selection and target; after a few hundred steps the cube has reached the
// sphere's shape and every step then swings each coordinate by one unit, at the same cost.
void morphing(benchmark::State &etat) {
    scene s(banc_ouvert().blanc);
    std::size_t avant = allocations_faites();
    for (auto _ : etat)
        s.cube1.prendlaforme(&s.sphere2);
    compter(etat, avant);
}

void explosion(benchmark::State &etat) {
    scene s(banc_ouvert().blanc);
    std::size_t avant = allocations_faites();
    for (auto _ : etat)
        s.cube1.explose();
    compter(etat, avant);
}

void reset(benchmark::State &etat, void (*remettre)(scene &)) {
    scene s(banc_ouvert().blanc);
    std::size_t avant = allocations_faites();
    for (auto _ : etat)
        remettre(s);
    compter(etat, avant);
}

// The eight clouds, the car files read, the placement: what start-up does once.
void construction_scene(benchmark::State &etat) {
    Uint32 blanc = banc_ouvert().blanc;
    std::size_t avant = allocations_faites();
    for (auto _ : etat) {
        scene s(blanc);
        benchmark::DoNotOptimize(&s);
        benchmark::ClobberMemory();
    }
    compter(etat, avant);
}

} // namespace

BENCHMARK(rotation)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(dessin, cube, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(dessin, sphere, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(dessin, pyramide, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(dessin, voiture, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(morphing)->Unit(benchmark::kMicrosecond);
BENCHMARK(explosion)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(reset, cube, [](scene &s) { s.cube1.reset(); })->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(reset, sphere, [](scene &s) {
    s.sphere1.reset();
})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(reset, pyramide, [](scene &s) {
    s.pyramide1.reset();
})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(reset, voiture, [](scene &s) {
    s.voiture1.reset();
})->Unit(benchmark::kMicrosecond);
BENCHMARK(construction_scene)->Unit(benchmark::kMicrosecond);
