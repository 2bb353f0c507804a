#include "bilan.h"

#include <sched.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// The first overload is preferred where both would compile.
template <typename R>
auto sans_mesure_de(const R &r, int) -> decltype(static_cast<bool>(r.skipped)) {
    return static_cast<bool>(r.skipped);
}
template <typename R>
auto sans_mesure_de(const R &r, long) -> decltype(static_cast<bool>(r.error_occurred)) {
    return r.error_occurred;
}

} // namespace

// Colour only on a terminal: the console reporter puts its escape codes at the start of the
// next line, which would spoil the lines that a script reads from a pipe.
bilan::bilan() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

// The day and the machine on standard output, above the table, so that figures copied from it
// say where they came from.
bool bilan::ReportContext(const Context &contexte) {
    std::string modele;
    std::ifstream infos("/proc/cpuinfo");
    for (std::string ligne; modele.empty() && std::getline(infos, ligne);)
        if (ligne.rfind("model name", 0) == 0 && ligne.find(':') != std::string::npos)
            modele = ligne.substr(ligne.find(':') + 2);
    std::time_t maintenant = std::time(nullptr);
    char jour[16];
    std::strftime(jour, sizeof jour, "%Y-%m-%d", std::gmtime(&maintenant));
    cpu_set_t processeurs;
    int n =
        sched_getaffinity(0, sizeof processeurs, &processeurs) == 0 ? CPU_COUNT(&processeurs) : 0;
    std::fprintf(stdout, "figures of %s, %s x%d\n", jour, modele.c_str(), n);
    std::fflush(stdout);
    return ConsoleReporter::ReportContext(contexte);
}

bool bilan::sans_mesure(const Run &r) {
    return sans_mesure_de(r, 0);
}

void bilan::ReportRuns(const std::vector<Run> &runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &r : runs) {
        if (!sans_mesure(r))
            mesurees++;
        else if (r.run_type == Run::RT_Iteration)
            echouees.push_back(r.benchmark_name());
    }
}

int bilan::statut(std::size_t lancees) const {
    if (lancees == 0) {
        std::fprintf(stderr, "no benchmark matches the filter '%s': nothing was measured\n",
                     benchmark::GetBenchmarkFilter().c_str());
        return 1;
    }
    // Every benchmark that runs reports something: none reported means they were only listed.
    if (!echouees.empty()) {
        std::fprintf(stderr, "%zu of the runs measured nothing (their error is on its line above):",
                     echouees.size());
        for (const std::string &nom : echouees)
            std::fprintf(stderr, " %s", nom.c_str());
        std::fprintf(stderr, "\n");
        return 1;
    }
    return 0;
}
