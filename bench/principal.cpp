// Runs the benchmarks, then ends with the two lines that scripts read: the heavier of the two
// worst frames against the floor, both as medians of the same run, and that frame's heap
// allocations.
#include "banc.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A run that measured nothing: Google Benchmark 1.7 marks it error_occurred, 1.8 and later
// skipped. The first overload is preferred where both would compile.
template <typename R> auto sans_mesure(const R &r, int) -> decltype(static_cast<bool>(r.skipped)) {
    return static_cast<bool>(r.skipped);
}
template <typename R>
auto sans_mesure(const R &r, long) -> decltype(static_cast<bool>(r.error_occurred)) {
    return r.error_occurred;
}

struct mesure {
    double secondes;
    double allocations;
};

// Colour only on a terminal: the console reporter puts its escape codes at the start of the
// next line, which would spoil the two last lines for a script reading a pipe.
class rapport : public benchmark::ConsoleReporter {
  public:
    rapport() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            if (sans_mesure(r, 0))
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
    benchmark::RunSpecifiedBenchmarks(&r);
    benchmark::Shutdown();

    auto plancher = r.mesures.find("plancher");
    auto morphing = r.mesures.find("pire_image/morphing");
    auto explosion = r.mesures.find("pire_image/explosion");
    if (plancher == r.mesures.end() || morphing == r.mesures.end() ||
        explosion == r.mesures.end()) {
        std::fprintf(stderr, "the floor and both worst frames are needed for the ratio\n");
        return 0;
    }
    const mesure &pire = morphing->second.secondes >= explosion->second.secondes
                             ? morphing->second
                             : explosion->second;
    std::fflush(stdout);
    std::printf("worst frame / floor: %.2f\n", pire.secondes / plancher->second.secondes);
    std::printf("allocations per worst frame: %lld\n", std::llround(pire.allocations));
    return 0;
}
