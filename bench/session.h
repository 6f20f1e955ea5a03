#pragma once
// One scripted session of the program on the test console over a database
// directory, timed step by step.
#include <optional>
#include <string>

namespace ttafel::bench {

// Times in milliseconds, memory in kilobytes.
struct Figures {
    double startup = 0;    // hand-over block text to the first complete main screen
    double buildA = 0;     // F3 over the full file
    double sort = 0;       // the Soundex sort of the table F3 built
    double report = 0;     // F5 to a file in Soundex order
    double buildB = 0;     // F3 over the select work file
    double buildC = 0;     // F3 over the relative work file
    long peakkb = 0;       // resident set high-water mark of the session
    int entries = 0;       // surname table entries of the full-file build
};

// The room in the table every build of the benchmark asks for: the largest.
inline constexpr int kMaxSurnames = 9999;

// Runs start-up, F3 (full file), the sort, F5, F3 (select file) and F3
// (relative file) over the database in `dir`.
// Nothing when a step did not end as it should; `problem` then says which.
std::optional<Figures> runsession(const std::string& dir, std::string& problem);

// The figures of a session as one line of text, and back.
std::string formatfigures(const Figures& f);
std::optional<Figures> parsefigures(const std::string& line);

}  // namespace ttafel::bench
