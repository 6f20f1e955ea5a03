#pragma once
// The GEDCOM import as `ttafel gedcom` and `velmora-db import` run it: the
// options both take, read by one routine, and the import with its progress and
// reports.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "commands/arguments.h"
#include "gedcom/import.h"

namespace ttafel::commands {

inline constexpr std::array<OptionEntry, 6> kImportOptions = {{
    {"name", 0, "BASE",
     "the database's base name: 1-8 letters, digits, _ or - (default from FILE.ged)"},
    {"married-names", 0, "", "index married women under their husbands' surnames"},
    {"select", 0, "WHO", "ancestors:XREF or descendants:XREF into the select work file (base B)"},
    {"list", 0, "WHO",
     "ancestors:XREF or descendants:XREF as a list of the relative work file (base C)"},
    {"charset", 0, "SET", "read the texts as UTF-8, ANSEL, ANSI or IBMPC, whatever the file says"},
    {"stop-on-error", 0, "", "stop at a malformed line instead of leaving it out"},
}};

struct ImportRequest {
    std::string gedcomfile;  // the first operand
    std::string base;        // the database's base name
    gedcom::ImportOptions options;
};

// The import's options of a command line whose first operand is the GEDCOM file.
std::variant<ImportRequest, UsageError> readimportrequest(const Arguments& args);

// Imports the request's file of `files` into `model`, its files named after the
// request's base and its MISC records in `layout`. A count of the individuals
// read shows on a terminal; the reports of lines and the warnings (among them
// what the database's files cannot hold), and why nothing can be made, go to
// standard error after the file's name, escaped. Nothing when the import failed.
std::optional<gedcom::ImportSummary> importfile(platform::FileSystem& files, ImportRequest& request,
                                                gedcom::MiscLayout layout,
                                                std::string_view prefix, Streams& io,
                                                gedcom::DatabaseModel& model);

}  // namespace ttafel::commands
