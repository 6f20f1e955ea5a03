// ttafel_bench: the speed and memory of the program's steps and of the GEDCOM
// importer on generated data of growing size, each beside its floor, the cost
// of reading its input without the program's own code:
//
//   F3 over the full file + the Soundex sort + F5 to a file, in one process,
//     and ttafel export of the same, as a whole command, against the NAME and
//     INDEX files read with read() by a fresh process;
//   velmora-db import --married-names, as a whole command, against a process
//     that reads the GEDCOM file with read() and splits its lines and levels;
//     the same on one processor, where it reads on one thread; and the same
//     import in a process that measures its peak of anonymous memory.
//
// Every session and every floor runs in a fresh process of its own, so that
// each pays for its first use of memory as a run of the program does and the
// resident-set high-water mark is that of one whole run; each figure is the
// median over the runs of one size.
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "floors.h"
#include "import_memory.h"
#include "platform/default_block.h"
#include "platform/files.h"
#include "platform/handover_block.h"
#include "folder_writer.h"
#include "generator.h"
#include "plot.h"
#include "session.h"
#include "synthetic_tree.h"

namespace {

namespace fs = std::filesystem;
using ttafel::bench::Figures;

// The ratios the program and the importer aim for.
constexpr double kWorkGoal = 5;    // F3 A + sort + F5 against the read() floor, from kWorkGoalFrom up
constexpr int kWorkGoalFrom = 32767;  // below, the fixed cost of opening the files outweighs the floor
constexpr double kImportGoal = 6;  // the import against the line split
constexpr double kImportMemoryGoal = 1.5;  // the import's anonymous memory against the GEDCOM's size, from kImportMemoryGoalFrom up
constexpr int kImportMemoryGoalFrom = 8000;
constexpr double kSmallImportMemoryGoal = 2.64;  // below that: under another program's import of 1,000 individuals
constexpr double kThreadCpuGoal = 1.2;     // the threaded import's CPU time against the one-thread import's

double importmemorygoal(int individuals) {
    return individuals >= kImportMemoryGoalFrom ? kImportMemoryGoal : kSmallImportMemoryGoal;
}

struct Options {
    std::vector<int> sizes{1000, 8000, 32767};
    int runs = 5;
    unsigned seed = 7;
    std::string dir;  // where the data goes; empty: a temporary directory, removed afterwards
    std::string svg;  // where the plot goes; empty: no plot
    std::string trees;  // where N.ged is the GEDCOM of N individuals; empty, or no such file: a synthetic tree
};

void usage() {
    std::cerr << "usage: ttafel_bench [--sizes N,N,...] [--runs R] [--seed S] [--dir DIR] [--svg FILE] [--trees DIR]\n"
                 "       ttafel_bench --session DIR      one session over the database in DIR\n"
                 "       ttafel_bench --read-floor DIR   the read() floor of the database in DIR\n"
                 "       ttafel_bench --split-floor FILE the line split of the GEDCOM FILE\n"
                 "       ttafel_bench --import-memory FILE DIR  the import's peak anonymous memory, in KB\n";
}

std::optional<std::vector<int>> parsesizes(const std::string& text) {
    std::vector<int> sizes;
    std::istringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        try {
            sizes.push_back(std::stoi(item));
        } catch (...) {
            return std::nullopt;
        }
    }
    if (sizes.empty()) return std::nullopt;
    std::sort(sizes.begin(), sizes.end());
    return sizes;
}

std::optional<Options> parseoptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return std::nullopt;
        const std::string value = argv[++i];
        try {
            if (arg == "--sizes") {
                auto sizes = parsesizes(value);
                if (!sizes) return std::nullopt;
                o.sizes = *sizes;
            } else if (arg == "--runs") {
                o.runs = std::max(1, std::stoi(value));
            } else if (arg == "--seed") {
                o.seed = static_cast<unsigned>(std::stoul(value));
            } else if (arg == "--dir") {
                o.dir = value;
            } else if (arg == "--svg") {
                o.svg = value;
            } else if (arg == "--trees") {
                o.trees = value;
            } else {
                return std::nullopt;
            }
        } catch (...) {
            return std::nullopt;
        }
    }
    return o;
}

// The child modes: one measurement, printed on one line.
int runchildmode(const std::string& mode, const std::string& target, const std::string& dir = "") {
    if (mode == "--import-memory") {
        const auto kb = ttafel::bench::importanonymouskb(target, dir);
        if (!kb) {
            std::cerr << "ttafel_bench: " << target << ": the import's memory could not be measured\n";
            return 1;
        }
        std::cout << *kb << "\n";
        return 0;
    }
    if (mode == "--read-floor") {
        const auto floor = ttafel::bench::readfloor(target);
        if (!floor) {
            std::cerr << "ttafel_bench: " << target << ": the NAME or INDEX file could not be read\n";
            return 1;
        }
        std::cout << floor->ms << ' ' << floor->checksum << "\n";
        return 0;
    }
    if (mode == "--split-floor") {
        const auto counts = ttafel::bench::splitlines(target);
        if (!counts) {
            std::cerr << "ttafel_bench: cannot read " << target << "\n";
            return 1;
        }
        std::cout << counts->lines << ' ' << counts->perlevel[0] << "\n";
        return 0;
    }
    std::string problem;
    const auto figures = ttafel::bench::runsession(target, problem);
    if (!figures) {
        std::cerr << "ttafel_bench: " << target << ": " << problem << "\n";
        return 1;
    }
    std::cout << ttafel::bench::formatfigures(*figures) << "\n";
    return 0;
}

// A program run to its end in a process of its own: what it printed, its
// time from the start of the process to its exit, the processor time of all
// its threads and its peak resident set.
struct ChildRun {
    std::string out;
    double ms = 0;
    double cpums = 0;
    long peakkb = 0;
};

// How a child runs: with its standard error shown or not, and on every
// processor this process may run on or on the first of them alone.
struct ChildSetup {
    bool witherrors = true;
    bool oneprocessor = false;
};

// The mask of the calling thread narrowed to its first processor.
void keeptooneprocessor() {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (sched_getaffinity(0, sizeof mask, &mask) != 0) return;
    int first = 0;
    while (first < CPU_SETSIZE && !CPU_ISSET(first, &mask)) ++first;
    CPU_ZERO(&mask);
    CPU_SET(first, &mask);
    sched_setaffinity(0, sizeof mask, &mask);
}

double milliseconds(const timeval& t) { return static_cast<double>(t.tv_sec) * 1000 + static_cast<double>(t.tv_usec) / 1000; }

// Nothing when it could not be started or did not exit with 0.
std::optional<ChildRun> runprocess(const std::vector<std::string>& args, ChildSetup setup = {}) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) return std::nullopt;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        if (!setup.witherrors) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDERR_FILENO);
        }
        if (setup.oneprocessor) keeptooneprocessor();
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    ChildRun run;
    char buf[4096];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;)
        run.out.append(buf, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    run.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                 .count();
    run.cpums = milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime);
    run.peakkb = usage.ru_maxrss;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return run;
}

fs::path ownpath() { return fs::read_symlink("/proc/self/exe"); }

// The database tool and the program beside this program.
std::string importerpath() { return (ownpath().parent_path() / "velmora-db").string(); }
std::string programpath() { return (ownpath().parent_path() / "ttafel").string(); }

// What one run of one size gives.
struct Row {
    Figures session;
    double exportcommand = 0;  // ttafel export: F3 A, the sort and F5 as one command
    double readfloor = 0;
    double splitfloor = 0;
    double import = 0;
    double importbest = 0;  // the fastest run, in the medians
    double importcpu = 0;   // the processor time of all its threads
    double onethread = 0;   // the import on one processor, which reads on one thread
    double onethreadcpu = 0;
    long importpeakkb = 0;
    long importanonkb = 0;  // its peak anonymous memory
};

std::optional<Row> measure(const std::string& dbdir, const std::string& gedcom,
                           const std::string& importdir) {
    const std::string self = ownpath().string();
    const auto session = runprocess({self, "--session", dbdir});
    // The same build, sort and report as the session's, by the command line.
    const std::string namefile(
        ttafel::platform::trimname(ttafel::defaultblock().fname[ttafel::fnames::kNameFile]));
    const auto exported = runprocess({programpath(), "export", dbdir + "/" + namefile, "--max",
                                      std::to_string(ttafel::bench::kMaxSurnames), "--order",
                                      "soundex", "-o", dbdir + "/EXPORT.TT"});
    const auto readfloor = runprocess({self, "--read-floor", dbdir});
    const auto split = runprocess({self, "--split-floor", gedcom});
    // Its reports on the lines of the tree are not the benchmark's.
    const std::vector<std::string> importcommand{importerpath(), "import",  gedcom,
                                                 "--dir",        importdir, "--married-names"};
    const auto import = runprocess(importcommand, {.witherrors = false});
    const auto onethread = runprocess(importcommand, {.witherrors = false, .oneprocessor = true});
    if (!import || !onethread) {
        std::cerr << "ttafel_bench: failed:";
        for (const std::string& a : importcommand) std::cerr << ' ' << a;
        std::cerr << "\n";
    }
    const auto anonymous = runprocess({self, "--import-memory", gedcom, importdir});
    if (!session || !exported || !readfloor || !split || !import || !onethread || !anonymous) return std::nullopt;
    auto figures = ttafel::bench::parsefigures(session->out);
    if (!figures) return std::nullopt;
    Row row;
    row.session = *figures;
    row.exportcommand = exported->ms;
    row.readfloor = std::stod(readfloor->out);
    row.splitfloor = split->ms;
    row.import = import->ms;
    row.importcpu = import->cpums;
    row.onethread = onethread->ms;
    row.onethreadcpu = onethread->cpums;
    row.importpeakkb = import->peakkb;
    row.importanonkb = std::stol(anonymous->out);
    return row;
}

bool makedatabase(int size, unsigned seed, const std::string& dir) {
    ttafel::dbtool::GenerateOptions options;
    options.count = size;
    options.seed = seed;
    options.marriedindex = true;
    std::string error;
    if (!ttafel::dbtool::writedatabase(ttafel::dbtool::generatemodel(options), dir, error)) {
        std::cerr << "ttafel_bench: " << dir << ": " << error << "\n";
        return false;
    }
    return true;
}

// The GEDCOM of `size` individuals at `path`: a copy of TREES/SIZE.ged when
// there is one, else a synthetic tree.
bool placegedcom(int size, const std::string& trees, const std::string& path) {
    const fs::path given = fs::path(trees) / (std::to_string(size) + ".ged");
    std::error_code ec;
    if (!trees.empty() && fs::is_regular_file(given, ec)) return fs::copy_file(given, path, ec);
    std::ofstream out(path, std::ios::binary);
    out << ttafel::bench::synthetictree(size);
    return static_cast<bool>(out.flush());
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The median of each figure over the runs of one size.
Row medians(const std::vector<Row>& runs) {
    auto of = [&](auto get) {
        std::vector<double> values;
        for (const Row& r : runs) values.push_back(static_cast<double>(get(r)));
        return median(values);
    };
    Row m;
    m.session.startup = of([](const Row& r) { return r.session.startup; });
    m.session.buildA = of([](const Row& r) { return r.session.buildA; });
    m.session.sort = of([](const Row& r) { return r.session.sort; });
    m.session.report = of([](const Row& r) { return r.session.report; });
    m.session.buildB = of([](const Row& r) { return r.session.buildB; });
    m.session.buildC = of([](const Row& r) { return r.session.buildC; });
    m.session.peakkb = static_cast<long>(of([](const Row& r) { return r.session.peakkb; }));
    m.session.entries = runs.front().session.entries;
    m.exportcommand = of([](const Row& r) { return r.exportcommand; });
    m.readfloor = of([](const Row& r) { return r.readfloor; });
    m.splitfloor = of([](const Row& r) { return r.splitfloor; });
    m.import = of([](const Row& r) { return r.import; });
    m.importbest = std::min_element(runs.begin(), runs.end(), [](const Row& a, const Row& b) {
                       return a.import < b.import;
                   })->import;
    m.importcpu = of([](const Row& r) { return r.importcpu; });
    m.onethread = of([](const Row& r) { return r.onethread; });
    m.onethreadcpu = of([](const Row& r) { return r.onethreadcpu; });
    m.importpeakkb = static_cast<long>(of([](const Row& r) { return r.importpeakkb; }));
    m.importanonkb = static_cast<long>(of([](const Row& r) { return r.importanonkb; }));
    return m;
}

// F3 over the full file, the sort and F5: the work set against the read() floor.
double work(const Figures& f) { return f.buildA + f.sort + f.report; }

double megabytes(double kb) { return kb / 1024; }

// What one size's data and runs are.
struct Size {
    int individuals = 0;
    long gedcombytes = 0;
    Row row;
};

// What an import of a GEDCOM without records takes: the sizes' memory is set against it.
struct ImporterBase {
    long anonymouskb = 0;  // its peak anonymous memory
};

// The import's peak anonymous memory above an import without records, over the GEDCOM's size.
double memoryovergedcom(const Size& s, const ImporterBase& base) {
    return static_cast<double>(s.row.importanonkb - base.anonymouskb) * 1024 / static_cast<double>(s.gedcombytes);
}

// Each goal, size by size: the figure, the most it may be, and whether it is met.
void printgoals(const std::vector<Size>& sizes, const ImporterBase& base) {
    std::printf("\nThe goals, size by size (figure / the most it may be):\n");
    const auto row = [&](const char* what, auto figure, auto goal) {
        std::printf("%-34s", what);
        bool all = true;
        for (const Size& s : sizes) {
            const double most = goal(s.individuals);
            if (most <= 0) {
                std::printf("  %6d: %-14s", s.individuals, "-");
                continue;
            }
            const double value = figure(s);
            const bool met = value <= most;
            all = all && met;
            char cell[32];
            std::snprintf(cell, sizeof cell, "%.2f/%.2f %s", value, most, met ? "met" : "NOT");
            std::printf("  %6d: %-14s", s.individuals, cell);
        }
        std::printf("  %s\n", all ? "met" : "NOT MET");
    };
    row("work / read()", [](const Size& s) { return work(s.row.session) / s.row.readfloor; },
        [](int n) { return n >= kWorkGoalFrom ? kWorkGoal : 0; });
    row("import / split", [](const Size& s) { return s.row.import / s.row.splitfloor; },
        [](int) { return kImportGoal; });
    row("import anon memory / GEDCOM", [&](const Size& s) { return memoryovergedcom(s, base); },
        [](int n) { return importmemorygoal(n); });
    row("threaded CPU / one-thread CPU", [](const Size& s) { return s.row.importcpu / s.row.onethreadcpu; },
        [](int) { return kThreadCpuGoal; });
}

void printtables(const std::vector<Size>& sizes, int runs, const ImporterBase& base) {
    std::printf("Medians of %d runs; times in milliseconds, memory in megabytes.\n\n", runs);
    std::printf("The program: F3 over the full file (A), the Soundex sort and F5 to a file, in one process;\n"
                "read(): the NAME and INDEX files read once with read() by a fresh process.\n\n");
    std::printf("%11s %7s %7s %7s %6s %7s %7s %6s %7s %6s %6s %6s %8s %7s\n", "individuals",
                "entries", "read()", "F3 A", "sort", "F5", "work", "ratio", "export", "ratio",
                "F3 B", "F3 C", "start-up", "peak MB");
    for (const Size& s : sizes) {
        const Figures& f = s.row.session;
        std::printf("%11d %7d %7.2f %7.2f %6.2f %7.2f %7.2f %6.1f %7.2f %6.1f %6.2f %6.2f %8.3f %7.1f\n",
                    s.individuals, f.entries, s.row.readfloor, f.buildA, f.sort, f.report, work(f),
                    work(f) / s.row.readfloor, s.row.exportcommand,
                    s.row.exportcommand / s.row.readfloor, f.buildB, f.buildC, f.startup,
                    megabytes(static_cast<double>(f.peakkb)));
    }
    std::printf("\nwork: F3 A + sort + F5; ratio: work / read(), the goal at most %.0f from %d individuals up;\n"
                "export: ttafel export of the same table and report, the whole command, and its ratio to read().\n",
                kWorkGoal, kWorkGoalFrom);

    std::printf("\nThe importer: velmora-db import --married-names of the GEDCOM, the whole command;\n"
                "split: a process that reads the GEDCOM with read() and splits its lines and levels.\n\n");
    std::printf("%11s %9s %7s %7s %6s %7s %6s %7s %7s %6s\n", "individuals", "GEDCOM MB", "split", "import",
                "ratio", "best", "ratio", "peak MB", "anon MB", "x GED");
    for (const Size& s : sizes) {
        const double gedcommb = static_cast<double>(s.gedcombytes) / (1024.0 * 1024.0);
        const double anonymous = megabytes(static_cast<double>(s.row.importanonkb - base.anonymouskb));
        std::printf("%11d %9.2f %7.2f %7.2f %6.1f %7.2f %6.1f %7.1f %7.2f %6.2f\n", s.individuals, gedcommb,
                    s.row.splitfloor, s.row.import, s.row.import / s.row.splitfloor, s.row.importbest,
                    s.row.importbest / s.row.splitfloor, megabytes(static_cast<double>(s.row.importpeakkb)),
                    anonymous, memoryovergedcom(s, base));
    }
    std::printf("\nratio: import / split, the goal at most %.0f; best: the fastest run, and its ratio; peak MB: the\n"
                "command's peak resident set; anon MB: the import's peak anonymous memory (heap and stacks, the\n"
                "pages of code left out) above that of an import of a GEDCOM without records (%.2f MB); x GED:\n"
                "that over the GEDCOM's size, the goal at most %.1f from %d individuals up and below %.2f under that.\n",
                kImportGoal, megabytes(static_cast<double>(base.anonymouskb)), kImportMemoryGoal,
                kImportMemoryGoalFrom, kSmallImportMemoryGoal);

    std::printf("\nThe importer's threads: the same command on one processor, where it reads on one thread.\n\n");
    std::printf("%11s %7s %7s %8s %7s %6s %6s\n", "individuals", "import", "CPU", "1 thread", "CPU", "gain",
                "CPU x");
    for (const Size& s : sizes) {
        std::printf("%11d %7.2f %7.2f %8.2f %7.2f %6.2f %6.2f\n", s.individuals, s.row.import, s.row.importcpu,
                    s.row.onethread, s.row.onethreadcpu, s.row.onethread / s.row.import,
                    s.row.importcpu / s.row.onethreadcpu);
    }
    std::printf("\nCPU: the processor time of all the command's threads; gain: the one-thread command's time over\n"
                "the threaded one's; CPU x: the threaded command's processor time over the one-thread one's, the\n"
                "goal at most %.1f.\n",
                kThreadCpuGoal);

    printgoals(sizes, base);

    if (sizes.size() < 2) return;
    // How each figure grew over the last step of sizes, beside the growth of the data.
    const Size& a = sizes[sizes.size() - 2];
    const Size& b = sizes.back();
    const auto grew = [](double from, double to) { return from > 0 ? to / from : 0.0; };
    std::printf("\n%d to %d individuals (x%.2f): read() x%.2f, F3 A x%.2f, sort x%.2f, F5 x%.2f, "
                "F3 B x%.2f, F3 C x%.2f; split x%.2f, import x%.2f\n",
                a.individuals, b.individuals, grew(a.individuals, b.individuals),
                grew(a.row.readfloor, b.row.readfloor),
                grew(a.row.session.buildA, b.row.session.buildA),
                grew(a.row.session.sort, b.row.session.sort),
                grew(a.row.session.report, b.row.session.report),
                grew(a.row.session.buildB, b.row.session.buildB),
                grew(a.row.session.buildC, b.row.session.buildC),
                grew(a.row.splitfloor, b.row.splitfloor), grew(a.row.import, b.row.import));
}

bool writeplot(const std::vector<Size>& sizes, const std::string& path) {
    using ttafel::bench::Panel;
    using ttafel::bench::Series;
    std::vector<int> individuals;
    Series total{"F3 A + sort + F5", Series::Line::Measured, {}};
    Series exportcommand{"ttafel export", Series::Line::Measured, {}};
    Series build{"F3 A", Series::Line::Measured, {}};
    Series report{"F5", Series::Line::Measured, {}};
    Series readfloor{"read() floor", Series::Line::Floor, {}};
    Series workgoal{"5x floor", Series::Line::Goal, {}};
    Series import{"import", Series::Line::Measured, {}};
    Series split{"line split floor", Series::Line::Floor, {}};
    Series importgoal{"6x floor", Series::Line::Goal, {}};
    for (const Size& s : sizes) {
        individuals.push_back(s.individuals);
        total.ms.push_back(work(s.row.session));
        exportcommand.ms.push_back(s.row.exportcommand);
        build.ms.push_back(s.row.session.buildA);
        report.ms.push_back(s.row.session.report);
        readfloor.ms.push_back(s.row.readfloor);
        workgoal.ms.push_back(kWorkGoal * s.row.readfloor);
        import.ms.push_back(s.row.import);
        split.ms.push_back(s.row.splitfloor);
        importgoal.ms.push_back(kImportGoal * s.row.splitfloor);
    }
    const std::vector<Panel> panels{
        {"F3 + sort + F5 to a file", {total, exportcommand, build, report, readfloor, workgoal}},
        {"velmora-db import", {import, split, importgoal}},
    };
    std::ofstream out(path, std::ios::binary);
    out << ttafel::bench::svgplot(individuals, panels);
    return static_cast<bool>(out.flush());
}

// Memory is the fastest place for data written and read again: no disk's
// flush enters the import's time.
fs::path temporaryroot() {
    const fs::path shm = "/dev/shm";
    std::error_code ec;
    return fs::is_directory(shm, ec) ? shm : fs::temp_directory_path();
}

int runbenchmark(const Options& o) {
    const bool temporary = o.dir.empty();
    fs::path root = o.dir;
    if (temporary) {
        std::string templ = (temporaryroot() / "ttafel-bench-XXXXXX").string();
        if (!mkdtemp(templ.data())) {
            std::cerr << "ttafel_bench: cannot make a temporary directory\n";
            return 1;
        }
        root = templ;
    }
    const fs::path emptygedcom = root / "empty.ged";
    std::ofstream(emptygedcom, std::ios::binary) << "0 HEAD\n1 CHAR UTF-8\n0 TRLR\n";
    const auto importerempty =
        runprocess({ownpath().string(), "--import-memory", emptygedcom.string(), (root / "empty").string()});
    if (!importerempty) {
        std::cerr << "ttafel_bench: cannot measure an import of " << emptygedcom.string() << "\n";
        return 1;
    }
    std::vector<Size> sizes;
    int status = 0;
    for (int individuals : o.sizes) {
        const fs::path dir = root / std::to_string(individuals);
        const std::string dbdir = (dir / "db").string(), gedcom = (dir / "tree.ged").string(),
                          importdir = (dir / "imported").string();
        std::cerr << "ttafel_bench: " << individuals << " individuals: generating";
        fs::create_directories(dir);
        if (!makedatabase(individuals, o.seed, dbdir) || !placegedcom(individuals, o.trees, gedcom)) {
            status = 1;
            break;
        }
        std::cerr << ", runs";
        std::vector<Row> runs;
        for (int r = 0; r < o.runs; ++r) {
            auto row = measure(dbdir, gedcom, importdir);
            if (!row) break;
            runs.push_back(*row);
            std::cerr << " " << r + 1;
        }
        std::cerr << "\n";
        if (static_cast<int>(runs.size()) != o.runs) {
            std::cerr << "ttafel_bench: a run over " << dir.string() << " failed\n";
            status = 1;
            break;
        }
        sizes.push_back({individuals, static_cast<long>(fs::file_size(gedcom)), medians(runs)});
    }
    if (temporary) fs::remove_all(root);
    if (status != 0) return status;
    printtables(sizes, o.runs, {std::stol(importerempty->out)});
    if (!o.svg.empty() && !writeplot(sizes, o.svg)) {
        std::cerr << "ttafel_bench: cannot write " << o.svg << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3) {
        const std::string mode = argv[1];
        if (mode == "--session" || mode == "--read-floor" || mode == "--split-floor") {
            return runchildmode(mode, argv[2]);
        }
    }
    if (argc == 4 && std::string(argv[1]) == "--import-memory") {
        return runchildmode(argv[1], argv[2], argv[3]);
    }
    const auto options = parseoptions(argc, argv);
    if (!options) {
        usage();
        return 2;
    }
    return runbenchmark(*options);
}
