// Runs the benchmarks, then ends with the two lines that scripts read: the heavier of the two
// worst frames against the floor, both as medians of the same run, and that frame's heap
// allocations.
#include "banc.h"
#include "bilan.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

struct mesure {
    double secondes;
    double allocations;
};

class rapport : public bilan {
  public:
    void ReportRuns(const std::vector<Run> &runs) override {
        bilan::ReportRuns(runs);
        for (const Run &r : runs) {
            if (sans_mesure(r))
                continue;
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median")
                continue;
            auto a = r.counters.find("allocations");
            mesures[r.run_name.function_name] = {r.GetAdjustedRealTime() /
                                                     benchmark::GetTimeUnitMultiplier(r.time_unit),
                                                 a == r.counters.end() ? 0 : double(a->second)};
        }
    }

    std::map<std::string, mesure> mesures;
};

} // namespace

int main(int argc, char **argv) {
    // The child of the start-up benchmark inherits it too.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    // The floor and the frames take turns, so that a change in the machine's load during the
    // run weighs on both sides of the ratio alike. A flag on the command line still wins.
    char alterner[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char *> arguments(argv, argv + argc + 1);
    arguments.insert(arguments.begin() + 1, alterner);
    int n = argc + 1;
    benchmark::Initialize(&n, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(n, arguments.data()))
        return 1;
    rapport r;
    std::size_t lancees = benchmark::RunSpecifiedBenchmarks(&r);
    benchmark::Shutdown();
    if (int statut = r.statut(lancees))
        return statut;

    auto plancher = r.mesures.find("plancher");
    auto morphing = r.mesures.find("pire_image/morphing");
    auto explosion = r.mesures.find("pire_image/explosion");
    if (plancher == r.mesures.end() || morphing == r.mesures.end() ||
        explosion == r.mesures.end()) {
        std::fprintf(stderr, "the floor and both worst frames are needed for the ratio: "
                             "run them (plancher, pire_image/morphing, pire_image/explosion)\n");
        return 1;
    }
    const mesure &pire = morphing->second.secondes >= explosion->second.secondes
                             ? morphing->second
                             : explosion->second;
    std::fflush(stdout);
    std::printf("worst frame / floor: %.2f\n", pire.secondes / plancher->second.secondes);
    std::printf("allocations per worst frame: %lld\n", std::llround(pire.allocations));
    return 0;
}
