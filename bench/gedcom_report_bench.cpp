// Times ttafel gedcom on a full-size tree (32,767 individuals) against the
// import alone, from the same file on disk: the import, as velmora-db import
// makes it, reads the file and gives the bytes of the database's files;
// ttafel gedcom does that in memory and then builds the surname table and
// writes the Tiny Tafel. The goal is at most 1.5 times the import.
//
//   bench_gedcom_report             a synthetic tree made here
//   bench_gedcom_report FILE.ged    that file instead
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "commands/command_line.h"
#include "gedcom/database_writer.h"
#include "gedcom/import.h"
#include "platform/threads.h"
#include "synthetic_tree.h"

namespace {

namespace fs = std::filesystem;
constexpr int kRuns = 5;
constexpr double kGoal = 1.5;

template <typename Run>
double bestms(Run run) {
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (!run()) return -1;
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return *std::min_element(times.begin(), times.end());
}

}  // namespace

int main(int argc, char** argv) {
    using namespace ttafel;
    fs::path path;
    const fs::path made = fs::temp_directory_path() / "bench_gedcom_report.ged";
    if (argc > 1) {
        path = argv[1];
    } else {
        path = made;
        // Every other individual with a birth place: the MISC file can point at no more.
        std::ofstream(path, std::ios::binary) << bench::synthetictree(gedcom::kMaxIndividuals, 2);
    }

    const auto filebytes = fs::file_size(path);
    std::size_t databasebytes = 0;
    // The threads the gedcom command has.
    platform::ThreadBudget threads(platform::ThreadBudget::sparethreads());
    gedcom::ImportOptions options;
    options.threads = &threads;
    const double importms = bestms([&] {
        std::ifstream in(path, std::ios::binary);
        gedcom::DatabaseModel model;
        if (!gedcom::importgedcom(in, options, model).ok) return false;
        databasebytes = 0;
        for (const gedcom::DatabaseFile& f : gedcom::databasefiles(model)) databasebytes += f.bytes.size();
        return true;
    });
    std::size_t reportbytes = 0;
    std::string problem;
    const double gedcomms = bestms([&] {
        std::ostringstream out, err;
        commands::Streams io{out, err, false};
        platform::PosixFileSystem files;
        const platform::Environment environment;
        commands::System system{files, environment, &threads};
        const std::vector<std::string> args{"gedcom", path.string(), "--date", "2000-01-01"};
        if (commands::runcommandline(args, io, system) != 0) {
            problem = err.str();
            return false;
        }
        reportbytes = out.str().size();
        return true;
    });
    if (argc <= 1) fs::remove(made);
    if (importms < 0 || gedcomms < 0) {
        std::cerr << "bench_gedcom_report: " << (problem.empty() ? "the import failed\n" : problem);
        return 1;
    }
    const double ratio = gedcomms / importms;
    std::cout << std::fixed << std::setprecision(1) << "ttafel gedcom of " << filebytes / 1024 << " KB: import alone ("
              << databasebytes / 1024 << " KB of database files) best " << importms << " ms; gedcom (" << reportbytes / 1024
              << " KB of Tiny Tafel) best " << gedcomms << " ms; " << std::setprecision(2) << ratio << "x the import (goal "
              << kGoal << "x) over " << kRuns << " runs\n";
    return 0;
}
