#pragma once
// The options export and gedcom share: the answers of F3 and F5, the header,
// the date and where the report goes.
#include <array>
#include <cstddef>
#include <string>
#include <variant>

#include "commands/arguments.h"
#include "database/database_state.h"
#include "settings/settings_state.h"
#include "surnames/table_build.h"
#include "tinytafel/report_options.h"

namespace ttafel::commands {

// The largest number F3 and F5 take (their fields have four columns), and
// the highest interest level.
inline constexpr int kLargestCount = 9999;
inline constexpr int kHighestLevel = 3;

inline constexpr std::array<OptionEntry, 10> kReportOptions = {{
    {"base", 0, "A|B|C", "F3's base: A full file (default), B select file, C relative file"},
    {"max", 0, "N", "largest number of surnames in the table (default 1000)"},
    {"min-level", 0, "L", "record groups of interest level L (0-3) and up (default 0: all)"},
    {"min-group", 0, "N", "with level 0, record groups of at least N individuals (default 1)"},
    {"order", 0, "ORDER", "surname or soundex (default)"},
    {"report-level", 0, "L", "report groups of interest level L (0-3) and up (default 0: all)"},
    {"report-group", 0, "N", "with level 0, report groups of at least N individuals (default 1)"},
    {"header", 0, "FILE", "head the report with the N, A, T, S, B and R lines of FILE"},
    {"date", 0, "YYYY-MM-DD", "the W line's date (default SOURCE_DATE_EPOCH, else today)"},
    {"output", 'o', "FILE", "write the report to FILE; - or none: standard output"},
}};

struct ReportRequest {
    int base = database::base::kFullFile;
    surnames::BuildLimits limits;
    tinytafel::ReportAnswers answers{.sequence = 2};  // Soundex order
    std::string headerfile;  // empty: no header lines
    std::string today;       // the W line's date; empty: the clock's day
    std::string output;      // empty: standard output
};

// The request the options make; the environment's SOURCE_DATE_EPOCH dates
// the report unless --date does.
std::variant<ReportRequest, UsageError> readreportoptions(const Arguments& args,
                                                          const platform::Environment& environment);

// The header lines of a Tiny Tafel as ttafel writes them (N, up to three A,
// T, S, B, up to three R, each tag with a blank and its value), up to the
// first F or Z line, so that an earlier report can serve. Gives a problem as
// "FILE:LINE: what is wrong" or "FILE: cannot read: reason", else empty.
std::string readheaderfile(platform::FileSystem& files, const std::string& path, settings::HeaderInfo& header);

}  // namespace ttafel::commands
