// Command lines of any words (the input split at NUL bytes) for every command
// of the table: the parser gives arguments within the command's bounds and
// options of its table, or a usage error; a usage error ends with status 2
// and nothing on standard output, and --help with status 0 and the help.
// Command lines that would read files are parsed only; for export and gedcom
// their report options are read too (the last word standing for
// SOURCE_DATE_EPOCH), giving a usage error or answers F3 and F5 could take.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "commands/command_line.h"
#include "commands/report_request.h"
#include "platform/memory_files.h"

namespace {

void checkrequest(const ttafel::commands::Arguments& args, const std::string& epoch) {
    using namespace ttafel::commands;
    ttafel::platform::Environment environment;
    environment.set("SOURCE_DATE_EPOCH", epoch);
    const auto read = readreportoptions(args, environment);
    const auto* r = std::get_if<ReportRequest>(&read);
    if (!r) return;
    const bool within = r->base >= 1 && r->base <= 3 && r->limits.maxsurnames >= 1 &&
                        r->limits.maxsurnames <= kLargestCount && r->limits.minlevel >= 0 &&
                        r->limits.minlevel <= kHighestLevel && r->limits.mingroup >= 1 && r->answers.minlevel >= 0 &&
                        r->answers.minlevel <= kHighestLevel && r->answers.mingroup >= 1 &&
                        (r->answers.sequence == 1 || r->answers.sequence == 2) &&
                        (r->today.empty() || r->today.size() == 11);
    if (!within) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ttafel::commands;
    // No file of the disk is reached: a command that got so far finds none.
    ttafel::platform::MemoryFileSystem files;
    const ttafel::platform::Environment environment;
    System system{files, environment};
    std::vector<std::string> words(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            words.emplace_back();
        } else {
            words.back() += static_cast<char>(data[i]);
        }
    }
    for (const CommandEntry* entry : commandtable()) {
        const auto parsed = parsearguments(*entry, words);
        std::vector<std::string> line{std::string(entry->name)};
        line.insert(line.end(), words.begin(), words.end());
        std::ostringstream out, err;
        Streams io{out, err, false};
        if (const auto* args = std::get_if<Arguments>(&parsed)) {
            if (!args->help) {
                if (args->operands.size() < entry->minoperands || args->operands.size() > entry->maxoperands)
                    std::abort();
                for (const auto& [name, value] : args->options) {
                    bool known = false;
                    for (const OptionEntry& o : entry->options) known = known || o.name == name;
                    if (!known) std::abort();
                }
                if (entry->name == "export" || entry->name == "gedcom") checkrequest(*args, words.back());
                continue;
            }
            if (runcommandline(line, io, system) != 0 || out.str() != helptext(*entry)) std::abort();
        } else if (runcommandline(line, io, system) != 2 || !out.str().empty() || err.str().empty()) {
            std::abort();
        }
    }
    // The program's own options and unknown commands never reach a file.
    if (words[0].empty() || words[0][0] == '-') {
        std::ostringstream out, err;
        Streams io{out, err, false};
        const int status = runcommandline(words, io, system);
        if (status != 0 && (status != 2 || !out.str().empty())) std::abort();
    }
    return 0;
}
