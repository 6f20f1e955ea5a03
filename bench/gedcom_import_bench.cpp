// Times the GEDCOM import of a full-size tree: 32,767 individuals, about 8 MB,
// from the bytes of the file to the bytes of the NAME, MISC and INDEX files.
// First it measures how much the peak memory grows for a file of one line far
// over the line limit: it should stay a small multiple of the largest record.
//
//   bench_gedcom_import             a synthetic tree made here
//   bench_gedcom_import FILE.ged    that file instead
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <cstdint>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "gedcom/database_writer.h"
#include "gedcom/import.h"

namespace {

using namespace ttafel::gedcom;

// A tree of couples and their children with the usual lines of an export:
// names, sex, birth and death events with dates in several forms and places,
// family links and notes with continuation lines.
std::string synthetictree(int individuals) {
    std::uint32_t seed = 12345;
    auto next = [&seed](int n) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(n));
    };
    const char* given[] = {"John", "Mary", "William", "Elizabeth", "Thomas", "Anna", "Jacob",
                           "Margaretha", "Peter", "Sarah", "Johann", "Catharina"};
    const char* months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                            "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    const char* countries[] = {"England", "Germany", "Sweden", "Norway", "Ohio, USA", "Ontario"};
    auto surname = [](int k) {
        static const char* parts[] = {"Ba", "Kel", "Mor", "Stro", "Wen", "Hal", "Lind", "Ro"};
        static const char* ends[] = {"ley", "mann", "son", "berg", "ton", "ford", "strom", "wick"};
        return std::string(parts[k % 8]) + ends[(k / 8) % 8] + (k >= 64 ? std::to_string(k / 64) : "");
    };

    std::ostringstream g;
    g << "0 HEAD\n1 SOUR BENCH\n1 GEDC\n2 VERS 5.5.1\n2 FORM LINEAGE-LINKED\n1 CHAR UTF-8\n";
    // Individual i (from 1) belongs to family (i + 2) / 3 as husband, wife or
    // child: each family is a couple and one child who founds the next family.
    int families = (individuals + 2) / 3;
    for (int i = 1; i <= individuals; ++i) {
        int family = (i + 2) / 3, role = (i - 1) % 3;  // 0 husband, 1 wife, 2 child
        int year = 1950 - family / 40 - next(30);
        g << "0 @I" << i << "@ INDI\n";
        g << "1 NAME " << given[next(12)] << " /" << surname(role == 1 ? next(12000) : family / 3) << "/\n";
        g << "1 SEX " << (role == 1 ? 'F' : 'M') << "\n";
        g << "1 BIRT\n2 DATE ";
        switch (next(5)) {
            case 0: g << "ABT " << year; break;
            case 1: g << "BET " << year << " AND " << year + 2; break;
            default: g << next(28) + 1 << ' ' << months[next(12)] << ' ' << year;
        }
        g << "\n2 PLAC Town" << next(500) << ", County" << next(60) << ", " << countries[next(6)] << "\n";
        g << "1 DEAT\n2 DATE " << year + 40 + next(40) << "\n2 PLAC Town" << next(500) << "\n";
        if (role == 2 && family < families) g << "1 FAMS @F" << family + 1 << "@\n";
        if (role != 2) g << "1 FAMS @F" << family << "@\n";
        if (role == 2) g << "1 FAMC @F" << family << "@\n";
        g << "1 NOTE Synthetic note for individual " << i << "\n2 CONT with a second line.\n";
    }
    for (int f = 1; f <= families; ++f) {
        g << "0 @F" << f << "@ FAM\n1 HUSB @I" << 3 * f - 2 << "@\n1 WIFE @I" << 3 * f - 1 << "@\n";
        if (3 * f <= individuals) g << "1 CHIL @I" << 3 * f << "@\n";
        g << "1 MARR\n2 DATE " << 1900 - f / 40 << "\n";
    }
    g << "0 TRLR\n";
    return g.str();
}

// The process's peak resident memory so far, in KB.
long peakkb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Imports, from a file on disk, a tree whose one NOTE line holds `megabytes`
// MB; prints the time and how much the peak memory grew.
int longline(int megabytes) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "bench_gedcom_longline.ged";
    {
        std::ofstream out(path, std::ios::binary);
        out << "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME A /Long/\n1 NOTE ";
        const std::string block(1 << 20, 'x');
        for (int m = 0; m < megabytes; ++m) out << block;
        out << "\n0 @I2@ INDI\n1 NAME B /Short/\n0 TRLR\n";
    }
    const long before = peakkb();
    auto start = std::chrono::steady_clock::now();
    std::ifstream in(path, std::ios::binary);
    DatabaseModel model;
    ImportResult result = importgedcom(in, ImportOptions{}, model);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::filesystem::remove(path);
    if (!result.ok || model.individuals.size() != 2) {
        std::cerr << "the file with a long line was not imported: " << result.error << "\n";
        return 1;
    }
    std::cout << std::fixed << std::setprecision(1) << "GEDCOM import of a file with a line of " << megabytes
              << " MB: " << ms << " ms, peak memory grew by " << (peakkb() - before) / 1024.0 << " MB\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (longline(256) != 0) return 1;
    std::string file;
    if (argc > 1) {
        std::ifstream in(argv[1], std::ios::binary);
        if (!in) {
            std::cerr << "cannot read " << argv[1] << "\n";
            return 1;
        }
        std::ostringstream all;
        all << in.rdbuf();
        file = all.str();
    } else {
        file = synthetictree(kMaxIndividuals);
    }

    constexpr int kRuns = 7;
    std::vector<double> times;
    std::size_t written = 0;
    int individuals = 0;
    for (int run = 0; run < kRuns; ++run) {
        auto start = std::chrono::steady_clock::now();
        DatabaseModel model;
        ImportResult result = importgedcom(file, ImportOptions{}, model);
        if (!result.ok) {
            std::cerr << result.error << "\n";
            return 1;
        }
        written = namefilebytes(model).size() + miscfilebytes(model).size() + indexfilebytes(model).size();
        individuals = result.summary.individuals;
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    std::cout << std::fixed << std::setprecision(1) << "GEDCOM import: " << file.size() / 1024 << " KB, " << individuals << " individuals -> "
              << written / 1024 << " KB of database files; best " << times.front() << " ms, median "
              << times[kRuns / 2] << " ms over " << kRuns << " runs\n";
    return 0;
}
