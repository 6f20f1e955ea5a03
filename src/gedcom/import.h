#pragma once
// Turning a GEDCOM file into a suite database model.
#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gedcom/charset.h"
#include "gedcom/database_model.h"

namespace ttafel::platform {
class ThreadBudget;
}

namespace ttafel::gedcom {

// A chosen person and the relatives that go with them into a work file.
struct RelativeChoice {
    enum class Kind { Ancestors, Descendants };
    Kind kind = Kind::Ancestors;
    std::string xref;  // the person's cross-reference, with or without its @ signs
};

// A choice as the command line writes it: "ancestors:I1" or "descendants:@I1@".
// False when the text is neither.
bool parserelativechoice(std::string_view text, RelativeChoice& choice);
// What the option (--select or --list) says of a value that is no choice.
std::string relativechoiceusage(std::string_view option, std::string_view given);

struct ImportOptions {
    bool stoponmalformed = false;        // a malformed line ends the import instead of being skipped
    std::optional<Charset> charset;      // read the texts in this set, whatever the file says
    bool marriedindex = false;           // the INDEX groups married women under the spouse's surname
    std::vector<RelativeChoice> select;  // individuals marked in the select work file (all of them together)
    std::vector<RelativeChoice> lists;   // one list of the relative work file each
    // Called now and then while individuals are read, and once at the end:
    // how many so far.
    std::function<void(int done)> progress;
    // Where the threads that read a large file come from; none: it is read
    // on the caller's thread alone.
    platform::ThreadBudget* threads = nullptr;
};

struct ImportSummary {
    Charset charset = Charset::Utf8;
    Encoding encoding = Encoding::Bytes;  // UTF-16 files are read as UTF-8
    int individuals = 0;
    int families = 0;
    int marriages = 0;        // marriage records: families with two spouses
    int surnames = 0;         // distinct surnames
    int nosurname = 0;        // individuals without one
    int noyear = 0;           // individuals without a birth or christening year
    int skippedlines = 0;     // malformed lines left out, with their sub-lines
    int joinedlines = 0;      // text without a level number joined to the value before it
    int lostcharacters = 0;   // characters written as "?" for want of a code page 437 form
};

struct ImportResult {
    bool ok = false;
    std::string error;                  // why no database can be made; empty when ok
    std::vector<std::string> messages;  // reports of lines and warnings, in the order met
    ImportSummary summary;
};

// Reads the GEDCOM file into `model` (which is filled only when the result is
// ok). The stream is read once, from where it stands to its end, and never
// held whole: beside the model, memory stays a small multiple of its largest
// record and of the texts whose charset is still open. What goes wrong on a
// thread the import started (the stream throws, memory runs out) fails the
// import with its reason; on the caller's thread it reaches the caller.
ImportResult importgedcom(std::istream& in, const ImportOptions& options, DatabaseModel& model);
// The same for a file held in memory, read where it is.
ImportResult importgedcom(std::string_view file, const ImportOptions& options, DatabaseModel& model);

// The summary as the lines the import command prints.
std::vector<std::string> summarylines(const ImportSummary& summary);

}  // namespace ttafel::gedcom
