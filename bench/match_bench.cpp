// Times ttafel match of one Tiny Tafel against a collection of 1,000 Tiny
// Tafels of 300 data lines each, written here from synthetic surnames, and
// the floor: reading the bytes of those files once. The page cache is warm
// for both; the matches are written to a file in the folder; each figure is
// the median of several runs.
//
//   bench_match [DIR]     the collection goes to DIR (kept), else to a temporary folder
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "commands/command_line.h"
#include "surnames/interest_levels.h"
#include "surnames/soundex.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 1000;
constexpr int kLinesPerFile = 300;
constexpr int kRuns = 7;

struct Random {
    std::uint32_t seed;
    int operator()(int n) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(n));
    }
};

// Surnames of alternating consonants and vowels: their codes spread over
// thousands of Soundex codes, as a collection's surnames do.
std::string surname(Random& next) {
    static const char consonants[] = "BCDFGHJKLMNPRSTVWZ";
    static const char vowels[] = "aeiouy";
    std::string name(1, consonants[next(18)]);
    for (int i = 0, n = 2 + next(3); i < n; ++i) {
        name += vowels[next(6)];
        name += static_cast<char>(consonants[next(18)] - 'A' + 'a');
    }
    return name;
}

// A Tiny Tafel as programs write them: header, Z count, data lines, W line.
std::string tafel(Random& next, int number) {
    static const char* places[] = {"Boston, MA", "Cork, Ireland", "Bremen", "Ohio", "Ontario", "Uppsala", "Kent"};
    std::ostringstream t;
    t << "N Researcher " << number << "\r\nA " << number << " Main Street\r\nT (415) 555-" << 1000 + number % 9000
      << "\r\nZ " << kLinesPerFile << "\r\n";
    for (int i = 0; i < kLinesPerFile; ++i) {
        const std::string name = surname(next);
        const int from = 1500 + next(450);
        const int to = from + next(50);
        const auto flag = [&] { return ttafel::surnames::interestchars[next(4)]; };
        t << ttafel::surnames::surnamesoundex(name) << ' ' << from << flag() << to << flag()
          << name;
        if (next(2)) t << '\\' << places[next(7)];
        if (next(2)) t << '/' << places[next(7)];
        t << "\r\n";
    }
    t << "W 21 Dec 1993\r\n";
    return t.str();
}

void writefile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Reads every byte of the files once: the floor of any command that reads them.
std::size_t readall(const std::vector<std::string>& paths) {
    std::vector<char> buffer(64 * 1024);
    std::size_t total = 0;
    for (const std::string& path : paths) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        if (fd < 0) std::exit(1);
        for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) total += static_cast<std::size_t>(n);
        ::close(fd);
    }
    return total;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <class F>
double milliseconds(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    const bool keep = argc > 1;
    const fs::path dir = keep ? fs::path(argv[1]) : fs::temp_directory_path() / ("ttafel-match-bench-" + std::to_string(::getpid()));
    const fs::path collection = dir / "collected";
    fs::create_directories(collection);
    Random next{7};
    const std::string mine = (dir / "mine.tt").string();
    writefile(mine, tafel(next, 0));
    // A Tiny Tafel whose one code no generated surname has: the cost of
    // reading the collection without the cost of matches.
    const std::string lonely = (dir / "lonely.tt").string();
    writefile(lonely, "N Nobody\r\nZ 1\r\nQ000 1800 1900 Qq\r\n");
    std::vector<std::string> paths;
    for (int i = 1; i <= kFiles; ++i) {
        paths.push_back((collection / ("tafel" + std::to_string(i) + ".tt")).string());
        writefile(paths.back(), tafel(next, i));
    }

    std::size_t bytes = 0, outbytes = 0;
    int status = 0;
    // The matches go to a file, as `ttafel match ... >FILE` writes them; the
    // file is emptied before the clock starts, as the shell does.
    const fs::path output = dir / "matches.csv";
    const auto match = [&](const std::string& tafel) {
        std::ofstream out(output, std::ios::binary | std::ios::trunc);
        std::ostringstream err;
        ttafel::commands::Streams io{out, err, false};
        ttafel::platform::PosixFileSystem files;
        const ttafel::platform::Environment environment;
        ttafel::commands::System system{files, environment};
        const std::vector<std::string> args{"match", "--format", "csv", tafel, collection.string()};
        int s = 0;
        const double ms = milliseconds([&] { s = ttafel::commands::runcommandline(args, io, system); });
        if (tafel == mine) status = s, outbytes = static_cast<std::size_t>(out.tellp());
        return ms;
    };
    std::vector<double> floors, matches, readings;
    for (int run = 0; run < kRuns; ++run) {
        floors.push_back(milliseconds([&] { bytes = readall(paths); }));
        matches.push_back(match(mine));
        readings.push_back(match(lonely));
    }
    if (!keep) fs::remove_all(dir);
    const double floor = median(floors), matching = median(matches), reading = median(readings);
    std::cout << std::fixed << std::setprecision(1) << "match: 1 Tiny Tafel of " << kLinesPerFile << " lines against "
              << kFiles << " files of " << kLinesPerFile << " lines (" << bytes / 1024 << " KB, status " << status
              << ", " << outbytes / 1024 << " KB of matches in CSV): median " << matching << " ms, "
              << matching / floor << "x the floor\n"
              << "  the same collection against a line that matches nothing: " << reading << " ms, "
              << reading / floor << "x the floor\n"
              << "  floor (reading the bytes of the files once): " << floor << " ms; medians of " << kRuns
              << " runs\n";
    return status == 0 ? 0 : 1;
}
