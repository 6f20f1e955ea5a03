// ttafel_bench: speed and memory of the surname table build, the Soundex sort
// and the report on generated databases of growing size.
//
// Every session, and every reading of the floor, runs in a fresh process of its
// own, so that the resident-set high-water mark is that of one whole run; each
// figure is the median over the runs of one size.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "folder_writer.h"
#include "generator.h"
#include "session.h"

namespace {

using ttafel::bench::Figures;

struct Options {
    std::vector<int> sizes{1000, 4000, 16000, 32767};
    int runs = 5;
    unsigned seed = 7;
    std::string dir;  // where the databases go; empty: a temporary directory, removed afterwards
};

void usage() {
    std::cerr << "usage: ttafel_bench [--sizes N,N,...] [--runs R] [--seed S] [--dir DIR]\n"
                 "       ttafel_bench --session DIR   one session over the database in DIR\n"
                 "       ttafel_bench --floor DIR     the floor of the database in DIR\n";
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
            } else {
                return std::nullopt;
            }
        } catch (...) {
            return std::nullopt;
        }
    }
    return o;
}

// The child modes: one session, or the floor, printed on one line.
int runchild(const std::string& mode, const std::string& dir) {
    if (mode == "--floor") {
        const auto floor = ttafel::bench::readfloor(dir);
        if (!floor) {
            std::cerr << "ttafel_bench: " << dir << ": the database files could not be read\n";
            return 1;
        }
        std::cout << ttafel::bench::formatfloor(*floor) << "\n";
        return 0;
    }
    std::string problem;
    const auto figures = ttafel::bench::runsession(dir, problem);
    if (!figures) {
        std::cerr << "ttafel_bench: " << dir << ": " << problem << "\n";
        return 1;
    }
    std::cout << ttafel::bench::formatfigures(*figures) << "\n";
    return 0;
}

// What a new process of this program in a child mode prints; nothing when it fails.
std::optional<std::string> runinchild(const std::string& mode, const std::string& dir) {
    int out[2];
    if (pipe(out) != 0) return std::nullopt;
    const pid_t child = fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execl("/proc/self/exe", "ttafel_bench", mode.c_str(), dir.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buf[256];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return text;
}

// One session and one floor, each in a fresh process, so that each pays for
// its first use of memory as a run of the program does.
std::optional<Figures> measure(const std::string& dir) {
    const auto session = runinchild("--session", dir);
    const auto floor = runinchild("--floor", dir);
    if (!session || !floor) return std::nullopt;
    auto figures = ttafel::bench::parsefigures(*session);
    const auto floors = ttafel::bench::parsefloor(*floor);
    if (!figures || !floors) return std::nullopt;
    figures->floor = floors->cold;
    figures->warmfloor = floors->warm;
    return figures;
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

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The median of each figure over the sessions of one size.
Figures medians(const std::vector<Figures>& runs) {
    auto of = [&](auto member) {
        std::vector<double> values;
        for (const Figures& f : runs) values.push_back(static_cast<double>(f.*member));
        return median(values);
    };
    Figures m;
    m.startup = of(&Figures::startup);
    m.buildA = of(&Figures::buildA);
    m.sort = of(&Figures::sort);
    m.report = of(&Figures::report);
    m.buildB = of(&Figures::buildB);
    m.buildC = of(&Figures::buildC);
    m.floor = of(&Figures::floor);
    m.warmfloor = of(&Figures::warmfloor);
    m.peakkb = static_cast<long>(of(&Figures::peakkb));
    m.entries = runs.front().entries;
    return m;
}

// F3 over the full file, the sort and F5, against a floor.
double workratio(const Figures& f, double floor) {
    return (f.buildA + f.sort + f.report) / floor;
}

void printtable(const std::vector<int>& sizes, const std::vector<Figures>& rows, int runs) {
    std::printf(
        "Medians of %d runs; times in milliseconds, the peak resident set of a session in "
        "megabytes.\n\n",
        runs);
    std::printf("%11s %7s %8s %7s %7s %7s %6s %6s %6s %6s %7s %6s %6s\n", "individuals", "entries",
                "start-up", "floor", "warm fl", "F3 A", "sort", "F5", "F3 B", "F3 C", "peak MB",
                "ratio", "warm r");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Figures& f = rows[i];
        std::printf("%11d %7d %8.3f %7.2f %7.2f %7.2f %6.2f %6.2f %6.2f %6.2f %7.1f %6.1f %6.1f\n",
                    sizes[i], f.entries, f.startup, f.floor, f.warmfloor, f.buildA, f.sort,
                    f.report, f.buildB, f.buildC, f.peakkb / 1024.0, workratio(f, f.floor),
                    workratio(f, f.warmfloor));
    }
    std::printf(
        "\nratio: (F3 A + sort + F5) / floor, the floor read by a fresh process as a "
        "run reads it;\nwarm r: the same over the fastest of %d more such reads in that "
        "process.\n",
        ttafel::bench::kWarmReads);
    if (rows.size() < 2) return;
    // How each figure grew over the last step of sizes, beside the growth of the database.
    const Figures& a = rows[rows.size() - 2];
    const Figures& b = rows.back();
    const auto grew = [](double from, double to) { return from > 0 ? to / from : 0.0; };
    std::printf(
        "\n%d to %d individuals (x%.2f): floor x%.2f, F3 A x%.2f, sort x%.2f, F5 x%.2f, "
        "F3 B x%.2f, F3 C x%.2f, peak RSS x%.2f\n",
        sizes[sizes.size() - 2], sizes.back(), grew(sizes[sizes.size() - 2], sizes.back()),
        grew(a.floor, b.floor), grew(a.buildA, b.buildA), grew(a.sort, b.sort),
        grew(a.report, b.report), grew(a.buildB, b.buildB), grew(a.buildC, b.buildC),
        grew(static_cast<double>(a.peakkb), static_cast<double>(b.peakkb)));
}

int runbenchmark(const Options& o) {
    namespace fs = std::filesystem;
    const bool temporary = o.dir.empty();
    fs::path root = o.dir;
    if (temporary) {
        std::string templ = (fs::temp_directory_path() / "ttafel-bench-XXXXXX").string();
        if (!mkdtemp(templ.data())) {
            std::cerr << "ttafel_bench: cannot make a temporary directory\n";
            return 1;
        }
        root = templ;
    }
    std::vector<Figures> rows;
    int status = 0;
    for (int size : o.sizes) {
        const std::string dir = (root / std::to_string(size)).string();
        std::cerr << "ttafel_bench: " << size << " individuals: generating";
        if (!makedatabase(size, o.seed, dir)) {
            status = 1;
            break;
        }
        std::cerr << ", sessions";
        std::vector<Figures> runs;
        for (int r = 0; r < o.runs; ++r) {
            auto figures = measure(dir);
            if (!figures) break;
            runs.push_back(*figures);
            std::cerr << " " << r + 1;
        }
        std::cerr << "\n";
        if (static_cast<int>(runs.size()) != o.runs) {
            std::cerr << "ttafel_bench: a session over " << dir << " failed\n";
            status = 1;
            break;
        }
        rows.push_back(medians(runs));
    }
    if (temporary) fs::remove_all(root);
    if (status == 0) printtable(o.sizes, rows, o.runs);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && (std::string(argv[1]) == "--session" || std::string(argv[1]) == "--floor")) {
        return runchild(argv[1], argv[2]);
    }
    const auto options = parseoptions(argc, argv);
    if (!options) {
        usage();
        return 2;
    }
    return runbenchmark(*options);
}
