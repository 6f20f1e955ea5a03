#pragma once
// F3 and F5 to FILE without a terminal: the Tiny Tafel of a database, held
// in memory until the command knows it is whole.
#include <span>
#include <string>

#include "commands/exit_status.h"
#include "commands/report_request.h"
#include "platform/files.h"
#include "platform/handover_block.h"

namespace ttafel::commands {

// export and gedcom: the report could not be made.
inline constexpr int kStatusFailed = kStatusNegative;

// What a report takes besides its database: the hand-over block the
// full-screen program would work with (the file's, or where there is none or
// an empty one, the one velinit writes) and the header lines.
struct ReportStart {
    std::string blockpath;
    bool blockgiven = false;  // false: the block velinit writes stands in
    HandoverBlock block;
    settings::HeaderInfo header;
};

// Reads the block (where the environment says) and the request's header
// file; false, told, when either cannot be read or is damaged.
bool startreport(const System& system, const ReportRequest& request, const std::string& prefix, Streams& io,
                 ReportStart& start);

struct ReportOutcome {
    bool ok = false;
    std::string bytes;       // the whole report, when ok
    std::string file;        // the database file a failure concerns, as the block names it
    std::string problem;     // the failure in a few words ("cannot be opened")
    int surnames = 0;        // entries of the surname table
    bool tablefull = false;  // the build stopped at --max surnames
};

// Builds the surname table of the database that `block` names in `files` and
// writes its report with `header` and the W line's `today`, as F3 and F5 to
// FILE do with the request's answers. Line ends follow the block; margin and
// offset are 0, as when the full-screen program starts.
ReportOutcome writeheadless(platform::FileSystem& files, const HandoverBlock& block,
                            const ReportRequest& request, const settings::HeaderInfo& header,
                            const std::string& today);

// A file the report must never be written over, and what it is.
struct GuardedFile {
    std::string path;
    std::string role;  // "the NAME file", "the hand-over block"
};

// True (and told) when the request's output file is one of the guarded
// files, under any name or through links.
bool refusesoutput(platform::FileSystem& files, const ReportRequest& request,
                   std::span<const GuardedFile> guarded, const std::string& prefix, Streams& io);

// Sends the report where the request says (after a warning when the table
// is full): standard output, or a file of `disk` replaced whole or not at
// all. Gives the exit status; errors start with `prefix`.
int deliverreport(platform::FileSystem& disk, const ReportOutcome& outcome, const ReportRequest& request,
                  const std::string& prefix, Streams& io);

// The day the report is dated: the request's, else the clock's.
std::string reportday(const ReportRequest& request);

}  // namespace ttafel::commands
