// The point-cloud converter on generated scans of 1 and 10 million points: the whole command
// held to two processors, as a user runs it, then its reading and its reduction alone.
// The command's runs print the wall time, the points per second, the processor time and the
// peak memory.
#include "bilan.h"
#include "echantillonnage.h"
#include "ecriture_voiture.h"
#include "lecture.h"
#include "lecture_isolee.h"
#include "placement.h"

#include <benchmark/benchmark.h>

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

// One run of the command on two processors; a negative memory when it failed.
ressources commande(const std::string &entree) {
    std::string sortie = dossier() + "/voiture1.txt";
    cpu_set_t deux = deux_coeurs();
    pid_t pid = fork();
    if (pid == 0) {
        sched_setaffinity(0, sizeof deux, &deux);
        execl(OUTIL_CONVERTIR, OUTIL_CONVERTIR, entree.c_str(), sortie.c_str(), (char *)nullptr);
        _exit(127);
    }
    int etat = 0;
    rusage usage{};
    wait4(pid, &etat, 0, &usage);
    if (!WIFEXITED(etat) || WEXITSTATUS(etat) != 0)
        return {-1, 0};
    auto secondes = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return {double(usage.ru_maxrss) / 1024, secondes(usage.ru_utime) + secondes(usage.ru_stime)};
}

void conversion(benchmark::State &etat, const std::string &format) {
    std::size_t n = std::size_t(etat.range(0));
    std::string entree = fichier(n, format);
    ressources r{0, 0};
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

// The cost of reading in a child process: the converter's work on a scan (reading, thinning,
// placing, the text) done in this process, then with the reading and the thinning in the
// isolated child as the command does it, both held to the two processors. cout_pct is what the
// child adds, in per cent of the whole work done in this process.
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
    // Paired runs, in both orders by turns: the second run of a pair finds the file and the
    // allocator warm, which alone made the figure swing by several per cent.
    double direct = 0, isole = 0;
    bool enfant_d_abord = false;
    for (auto _ : etat) {
        if (enfant_d_abord) {
            isole += dans_l_enfant();
            direct += en_processus();
        } else {
            direct += en_processus();
            isole += dans_l_enfant();
        }
        enfant_d_abord = !enfant_d_abord;
    }
    sched_setaffinity(0, sizeof avant, &avant);
    double iterations = double(etat.iterations());
    etat.counters["in_process_ms"] = 1000 * direct / iterations;
    etat.counters["isolated_ms"] = 1000 * isole / iterations;
    etat.counters["cout_pct"] = 100 * (isole - direct) / direct;
}

void tailles(benchmark::internal::Benchmark *b) {
    b->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
}

BENCHMARK_CAPTURE(conversion, ply_binaire_2_coeurs, std::string("ply"))->Apply(tailles);
BENCHMARK_CAPTURE(conversion, xyz_texte_2_coeurs, std::string("xyz"))->Apply(tailles);
BENCHMARK(lecture)->Apply(tailles);
BENCHMARK_CAPTURE(isolation, ply_binaire_2_coeurs, std::string("ply"))
    ->Arg(10000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(6);
BENCHMARK_CAPTURE(isolation, xyz_texte_2_coeurs, std::string("xyz"))
    ->Arg(10000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(6);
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
