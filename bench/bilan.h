#ifndef BILAN_H
#define BILAN_H

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

// The console report of a benchmark program, which also keeps what it measured: a program whose
// runs failed, or that ran none, ends with a nonzero status and says why, so that a script or
// `make bench` never takes a run that measured nothing for figures.
class bilan : public benchmark::ConsoleReporter {
  public:
    bilan();
    bool ReportContext(const Context &contexte) override;
    void ReportRuns(const std::vector<Run> &runs) override;

    // The program's status once RunSpecifiedBenchmarks has returned `lancees`: 0 when every
    // run it reported was measured, else 1 with a line on standard error.
    int statut(std::size_t lancees) const;

    // A run that measured nothing: Google Benchmark 1.7 marks it error_occurred, 1.8 and later
    // skipped.
    static bool sans_mesure(const Run &r);

    std::vector<std::string> echouees; // the runs that failed, by name
    std::size_t mesurees = 0;
};

#endif
