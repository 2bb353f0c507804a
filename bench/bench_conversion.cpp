// The point-cloud converter on generated scans of 1 and 10 million points: the whole command
// held to two processors, as a user runs it, then its reading and its reduction alone.
// The command's runs print the wall time, the points per second, the processor time and the
// peak memory; the isolation's rows what reading in a child process adds, in per cent.
#include "bilan.h"
#include "echantillonnage.h"
#include "ecriture_voiture.h"
#include "lecture.h"
#include "lecture_isolee.h"
#include "placement.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

std::string dossier() {
    static std::string d = [] {
        auto chemin = std::filesystem::temp_directory_path() /
                      ("objet3d_bench_conversion_" + std::to_string(getpid()));
        std::filesystem::create_directories(chemin);
        return chemin.string();
    }();
    return d;
}

// A scan-like cloud: a sphere of radius 2 metres, nine tenths of its points on a quarter of it,
// as a scanner standing on one side would leave it.
std::vector<point> scan(std::size_t n) {
    std::vector<point> p;
    p.reserve(n);
    std::size_t dense = n * 9 / 10;
    for (std::size_t i = 0; i < n; ++i) {
        bool d = i < dense;
        double k = double(d ? i : i - dense) + 0.5, total = double(d ? dense : n - dense);
        double z = d ? 1 - 0.5 * k / total : 1 - 2 * k / total;
        double r = std::sqrt(1 - z * z), a = double(i) * 2.399963229728653;
        p.push_back({2 * r * std::cos(a), 2 * r * std::sin(a), 2 * z});
    }
    return p;
}

// The file of n points in the given format, written once per run of the benchmark program.
std::string fichier(std::size_t n, const std::string &format) {
    static std::map<std::string, std::string> faits;
    std::string nom = dossier() + "/scan" + std::to_string(n) + "." + format;
    if (faits.count(nom))
        return nom;
    std::vector<point> p = scan(n);
    std::FILE *f = std::fopen(nom.c_str(), "wb");
    if (format == "ply") {
        std::fprintf(f,
                     "ply\nformat binary_little_endian 1.0\nelement vertex %zu\nproperty float "
                     "x\nproperty float y\nproperty float z\nend_header\n",
                     n);
        for (const point &q : p) {
            float v[3] = {float(q.x), float(q.y), float(q.z)};
            std::fwrite(v, sizeof v, 1, f);
        }
    } else {
        for (const point &q : p)
            std::fprintf(f, "%.6f %.6f %.6f\n", q.x, q.y, q.z);
    }
    std::fclose(f);
    faits[nom] = nom;
    return nom;
}

struct ressources {
    double memoire_mo, processeur_s; // peak resident memory, user + system time
    double secondes;                 // wall time
};

// The two processors the command is held to: OBJET3D_BENCH_COEURS="a,b", 0 and 1 by default.
// On a shared machine pick two idle ones, or the wall time measures the others' load.
cpu_set_t deux_coeurs() {
    int a = 0, b = 1;
    if (const char *choix = std::getenv("OBJET3D_BENCH_COEURS"))
        std::sscanf(choix, "%d,%d", &a, &b);
    cpu_set_t deux;
    CPU_ZERO(&deux);
    CPU_SET(a, &deux);
    CPU_SET(b, &deux);
    return deux;
}

// One run of a converter (the command by default) on two processors; a negative memory when it
// failed.
ressources commande(const std::string &entree, const char *programme = OUTIL_CONVERTIR) {
    std::string sortie = dossier() + "/voiture1.txt";
    cpu_set_t deux = deux_coeurs();
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        sched_setaffinity(0, sizeof deux, &deux);
        execl(programme, programme, entree.c_str(), sortie.c_str(), (char *)nullptr);
        _exit(127);
    }
    int etat = 0;
    rusage usage{};
    wait4(pid, &etat, 0, &usage);
    double mur = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!WIFEXITED(etat) || WEXITSTATUS(etat) != 0)
        return {-1, 0, 0};
    auto secondes = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return {double(usage.ru_maxrss) / 1024, secondes(usage.ru_utime) + secondes(usage.ru_stime),
            mur};
}

void conversion(benchmark::State &etat, const std::string &format) {
    std::size_t n = std::size_t(etat.range(0));
    std::string entree = fichier(n, format);
    ressources r{0, 0, 0};
    double processeur = 0;
    for (auto _ : etat) {
        r = commande(entree);
        if (r.memoire_mo < 0) {
            etat.SkipWithError("the converter failed");
            return;
        }
        processeur += r.processeur_s;
    }
    etat.counters["points/s"] =
        benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate);
    etat.counters["peak_MB"] = r.memoire_mo;
    etat.counters["cpu_s"] = processeur / double(etat.iterations());
}

void lecture(benchmark::State &etat) {
    std::size_t n = std::size_t(etat.range(0));
    std::string entree = fichier(n, "ply");
    for (auto _ : etat)
        benchmark::DoNotOptimize(lire_objet(entree).nuage.tous().data());
    etat.counters["points/s"] =
        benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate);
}

void reduction(benchmark::State &etat) {
    std::size_t n = std::size_t(etat.range(0));
    std::vector<point> p = scan(n);
    for (auto _ : etat)
        benchmark::DoNotOptimize(reduire_nuage(p, 1065).data());
    etat.counters["points/s"] =
        benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate);
}

// The value at rank q (0 to 1) of the sorted figures, the nearest one.
double quantile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[std::size_t(q * double(v.size() - 1) + 0.5)];
}

// The cost of reading in a child process: the converter's work on a scan (reading, thinning,
// placing, the text) done in this process, then with the reading and the thinning in the
// isolated child as the command does it, both held to the two processors. Each iteration is a
// pair of runs, the child first every other time: the second run of a pair finds the file and
// the allocator warm, which alone made a ratio of sums swing by several per cent. cout_pct is
// the median over the pairs of what the child adds, in per cent of the work done in this
// process, and cout_q1_pct, cout_q3_pct its quartiles: the spread of one pair's figure.
void isolation(benchmark::State &etat, const std::string &format) {
    std::size_t n = std::size_t(etat.range(0));
    std::string entree = fichier(n, format);
    cpu_set_t avant, deux = deux_coeurs();
    sched_getaffinity(0, sizeof avant, &avant);
    sched_setaffinity(0, sizeof deux, &deux);
    auto reduire = [](objet_lu &objet) { return reduire_nuage(objet.nuage, 1065); };
    auto texte = [](std::vector<point> p) {
        return texte_voiture(placer(std::move(p), options_placement()));
    };
    using horloge = std::chrono::steady_clock;
    auto en_processus = [&] {
        auto t0 = horloge::now();
        objet_lu objet = lire_objet(entree);
        benchmark::DoNotOptimize(texte(reduire(objet)).size());
        return std::chrono::duration<double>(horloge::now() - t0).count();
    };
    auto dans_l_enfant = [&] {
        auto t0 = horloge::now();
        entree_verifiee e = verifier_entree(entree);
        benchmark::DoNotOptimize(
            texte(lire_objet_isole(e, limites_pour(e), false, reduire).points).size());
        return std::chrono::duration<double>(horloge::now() - t0).count();
    };
    double direct = 0, isole = 0;
    std::vector<double> couts;
    bool enfant_d_abord = false;
    for (auto _ : etat) {
        double d, i;
        if (enfant_d_abord) {
            i = dans_l_enfant();
            d = en_processus();
        } else {
            d = en_processus();
            i = dans_l_enfant();
        }
        direct += d;
        isole += i;
        couts.push_back(100 * (i - d) / d);
        enfant_d_abord = !enfant_d_abord;
    }
    sched_setaffinity(0, sizeof avant, &avant);
    double iterations = double(etat.iterations());
    etat.counters["in_process_ms"] = 1000 * direct / iterations;
    etat.counters["isolated_ms"] = 1000 * isole / iterations;
    etat.counters["cout_pct"] = quantile(couts, 0.5);
    etat.counters["cout_q1_pct"] = quantile(couts, 0.25);
    etat.counters["cout_q3_pct"] = quantile(couts, 0.75);
}

void tailles(benchmark::internal::Benchmark *b) {
    b->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
}

BENCHMARK_CAPTURE(conversion, ply_binaire_2_coeurs, std::string("ply"))->Apply(tailles);
BENCHMARK_CAPTURE(conversion, xyz_texte_2_coeurs, std::string("xyz"))->Apply(tailles);
BENCHMARK(lecture)->Apply(tailles);

// Within this process the in-process side is favoured below 10 M points: once a vector under
// 32 MB is freed, glibc raises its mmap threshold past it and serves the next ones from a heap
// whose pages are already touched, which a new command never finds (at 1 M points the child
// then seemed to cost 27 %, and -4 % with the threshold fixed). The commands' own pairs below
// measure the smaller sizes.
BENCHMARK_CAPTURE(isolation, ply_binaire_2_coeurs, std::string("ply"))
    ->Arg(10000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(12);
BENCHMARK_CAPTURE(isolation, xyz_texte_2_coeurs, std::string("xyz"))
    ->Arg(10000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(12);

// The isolation's cost as a user pays it: the command against convertir_en_processus, the same
// work with the reading in its own process, each a new process on the two processors, in pairs
// whose order alternates. The counters as for isolation, from the pairs' wall times, and
// cout_cpu_pct the median of what the child adds to the processor time (user and system, of
// all the command's processes): where other programs share the two processors, the wall time
// of the command's one more process waits behind them, and its figure swings with their load.
void isolation_commande(benchmark::State &etat, const std::string &format) {
    std::size_t n = std::size_t(etat.range(0));
    std::string entree = fichier(n, format);
    std::vector<double> isole, direct, couts, couts_processeur;
    bool enfant_d_abord = false;
    for (auto _ : etat) {
        ressources d, i;
        if (enfant_d_abord) {
            i = commande(entree);
            d = commande(entree, OUTIL_EN_PROCESSUS);
        } else {
            d = commande(entree, OUTIL_EN_PROCESSUS);
            i = commande(entree);
        }
        if (d.memoire_mo < 0 || i.memoire_mo < 0) {
            etat.SkipWithError("a converter failed");
            return;
        }
        isole.push_back(i.secondes);
        direct.push_back(d.secondes);
        couts.push_back(100 * (i.secondes - d.secondes) / d.secondes);
        couts_processeur.push_back(100 * (i.processeur_s - d.processeur_s) / d.processeur_s);
        enfant_d_abord = !enfant_d_abord;
    }
    etat.counters["in_process_ms"] = 1000 * quantile(direct, 0.5);
    etat.counters["cout_cpu_pct"] = quantile(couts_processeur, 0.5);
    etat.counters["isolated_ms"] = 1000 * quantile(isole, 0.5);
    etat.counters["cout_pct"] = quantile(couts, 0.5);
    etat.counters["cout_q1_pct"] = quantile(couts, 0.25);
    etat.counters["cout_q3_pct"] = quantile(couts, 0.75);
}

// More pairs where a run is short and swings most: ten to thirty seconds a row. Iterations are
// fixed for a whole family, hence one family a size.
const bool isolation_commande_inscrite = [] {
    const std::pair<const char *, const char *> formats[] = {{"ply_binaire_2_coeurs", "ply"},
                                                             {"xyz_texte_2_coeurs", "xyz"}};
    const std::pair<long, long> paires[] = {{100000, 100}, {1000000, 40}, {10000000, 16}};
    for (const auto &[nom, format] : formats)
        for (const auto &[n, k] : paires)
            benchmark::RegisterBenchmark((std::string("isolation_commande/") + nom).c_str(),
                                         isolation_commande, std::string(format))
                ->Arg(n)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Iterations(k);
    return true;
}();
BENCHMARK(reduction)->Apply(tailles);

// LAS: the same scans as an airborne survey leaves them, point format 3 (GPS time and colours,
// 34 bytes a point) on a millimetre grid in a survey frame's coordinates, read alone.
std::string fichier_las(std::size_t n) {
    static std::map<std::size_t, std::string> faits;
    if (faits.count(n))
        return faits[n];
    std::string nom = dossier() + "/scan" + std::to_string(n) + ".las";
    auto poser = [](unsigned char *o, std::uint64_t v, int octets) {
        for (int i = 0; i < octets; ++i)
            o[i] = static_cast<unsigned char>(v >> (8 * i));
    };
    unsigned char entete[227] = {'L', 'A', 'S', 'F'};
    entete[24] = 1;
    entete[25] = 2;
    poser(entete + 94, sizeof entete, 2);
    poser(entete + 96, sizeof entete, 4);
    entete[104] = 3;
    poser(entete + 105, 34, 2);
    poser(entete + 107, n, 4);
    const double echelle = 0.001, decalage[3] = {4200000, 5300000, 100};
    for (int a = 0; a < 3; ++a) {
        std::memcpy(entete + 131 + 8 * a, &echelle, 8);
        std::memcpy(entete + 155 + 8 * a, &decalage[a], 8);
    }
    std::FILE *f = std::fopen(nom.c_str(), "wb");
    std::fwrite(entete, sizeof entete, 1, f);
    unsigned char r[34] = {};
    for (const point &q : scan(n)) {
        poser(r, std::uint32_t(std::int32_t(std::lround(q.x * 1000))), 4);
        poser(r + 4, std::uint32_t(std::int32_t(std::lround(q.y * 1000))), 4);
        poser(r + 8, std::uint32_t(std::int32_t(std::lround(q.z * 1000))), 4);
        std::fwrite(r, sizeof r, 1, f);
    }
    std::fclose(f);
    return faits[n] = nom;
}

void lecture_las(benchmark::State &etat) {
    std::size_t n = std::size_t(etat.range(0));
    std::string entree = fichier_las(n);
    for (auto _ : etat)
        benchmark::DoNotOptimize(lire_objet(entree).nuage.tous().data());
    etat.counters["points/s"] =
        benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(lecture_las)->Apply(tailles);

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    bilan b;
    std::size_t lancees = benchmark::RunSpecifiedBenchmarks(&b);
    benchmark::Shutdown();
    std::filesystem::remove_all(dossier());
    return b.statut(lancees);
}
