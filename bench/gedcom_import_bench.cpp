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
#include "platform/threads.h"
#include "synthetic_tree.h"

namespace {

using namespace ttafel::gedcom;
using ttafel::bench::synthetictree;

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

    // The threads the import command has.
    ttafel::platform::ThreadBudget threads(ttafel::platform::ThreadBudget::sparethreads());
    ImportOptions options;
    options.threads = &threads;
    constexpr int kRuns = 7;
    std::vector<double> times;
    std::size_t written = 0;
    int individuals = 0;
    for (int run = 0; run < kRuns; ++run) {
        auto start = std::chrono::steady_clock::now();
        DatabaseModel model;
        ImportResult result = importgedcom(file, options, model);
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
