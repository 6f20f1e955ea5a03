/*
 * Picks a subcommand by name from a table and runs it on the remaining arguments. The commands
 * first take the options they know out of their own copy of the arguments, then check that what is
 * left has the right count and no stray option, and only then do their work. Creating and
 * generating both end in the same step, which writes a database model into a folder. The import
 * command instead hands its arguments, streams and system access to another module. Results go to
 * standard output, problems and usage errors to standard error.
 */
#include "commands.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "database_dump.h"
#include "description.h"
#include "folder_writer.h"
#include "gedcom_command.h"
#include "generator.h"
#include "platform/command_line.h"
#include "platform/files.h"
#include "platform/text_forms.h"
#include "platform/threads.h"

namespace ttafel::dbtool {

namespace {

using Args = std::vector<std::string>;

// The value after `option` ("--dir DIR"), removed from args; `fallback` if absent.
std::string takeoption(Args& args, std::string_view option, std::string fallback) {
    // The loop stops before the last argument, so an option without a value stays in args, where
    // hasunknownoption finds it. Only the first occurrence is taken: in "--dir A --dir B" the
    // second pair remains and the command line is refused.
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == option) {
            std::string value = args[i + 1];
            args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
            return value;
        }
    }
    return fallback;
}

// True when `flag` ("--married") is in args; removed from them.
bool takeflag(Args& args, std::string_view flag) {
    auto it = std::find(args.begin(), args.end(), flag);
    if (it == args.end()) return false;
    args.erase(it);
    return true;
}

// True when an argument left after the known options were taken looks like an
// option ("--bogus", "-x"): the command line is then not understood.
bool hasunknownoption(const Args& args) {
    // A single "-" is not counted as an option, but a negative number such as "-5" is.
    return std::any_of(args.begin(), args.end(), [](const std::string& a) { return a.size() > 1 && a[0] == '-'; });
}

bool readtext(const std::string& path, std::string& out) {
    platform::PosixFileSystem files;
    const auto file = files.openinput(path);
    // On failure out keeps its old content.
    std::optional<std::string> text = platform::readrest(*file);
    if (text) out = std::move(*text);
    return text.has_value();
}

// Writes the model's files into `dir`, all or none; the exit status.
int writeinto(const gedcom::DatabaseModel& model, const std::string& dir) {
    std::string problem = makefolder(dir);
    // An empty problem means success throughout. If the folder cannot be made, writing is not
    // tried, so the first problem is the one reported.
    platform::FileSetReplacement files(dir);
    if (problem.empty()) problem = writedatabase(model, files);
    if (problem.empty()) return 0;
    std::cerr << "velmora-db: " << printable(problem) << "\n";
    return 1;
}

int create(Args args) {
    std::string dir = takeoption(args, "--dir", ".");
    if (args.size() != 1 || hasunknownoption(args)) {
        std::cerr << "usage: velmora-db create DESCRIPTION.txt [--dir DIR]\n";
        return platform::kUsageStatus;
    }
    std::string text;
    if (!readtext(args[0], text)) {
        std::cerr << "velmora-db: cannot read " << printable(args[0]) << "\n";
        return 1;
    }
    DescriptionError error;
    auto model = parsedescription(text, error);
    if (!model) {
        std::cerr << printable(args[0]) << (error.line > 0 ? ":" + std::to_string(error.line) : "")
                  << ": " << printable(error.message) << "\n";
        return 1;
    }
    return writeinto(*model, dir);
}

bool readbytes(const std::string& path, gedcom::Bytes& out) {
    std::string text;
    if (!readtext(path, text)) return false;
    out.assign(text.begin(), text.end());
    return true;
}

int dump(Args args) {
    std::string kindname = takeoption(args, "--kind", "");
    // Unknown stands both for no --kind and for a name that is not a kind. The check below tells
    // them apart by whether kindname is empty, and only the second is a usage error.
    FileKind forced = kindname.empty() ? FileKind::Unknown : kindnamed(kindname);
    if (args.empty() || hasunknownoption(args) || (!kindname.empty() && forced == FileKind::Unknown)) {
        std::cerr << "usage: velmora-db dump FILE... [--kind name|misc|index|select|rel|setup]\n";
        return platform::kUsageStatus;
    }
    // One unreadable file does not stop the others from being shown, but it makes the final status
    // 1.
    int status = 0;
    for (const std::string& path : args) {
        gedcom::Bytes bytes;
        if (!readbytes(path, bytes)) {
            std::cerr << "velmora-db: cannot read " << printable(path) << "\n";
            status = 1;
            continue;
        }
        if (args.size() > 1) std::cout << "== " << printable(path) << "\n";
        std::cout << dumpfile(bytes, kindname.empty() ? detectkind(bytes) : forced);
    }
    return status;
}

int generate(Args args) {
    std::string dir = takeoption(args, "--dir", ".");
    std::string seed = takeoption(args, "--seed", "1");
    GenerateOptions options;
    options.marriedindex = takeflag(args, "--married");
    char* end = nullptr;
    // Without exactly one argument left, count is -1 and end stays null, so countok is false. For
    // "12x" end points at the 'x', which refuses the number as well.
    long count = args.size() == 1 ? std::strtol(args[0].c_str(), &end, 10) : -1;
    bool countok = end && *end == '\0' && count >= 0 && count <= gedcom::kMaxIndividuals;
    // This call sets end anew, so countok must be worked out before it. The test of *end below
    // then speaks about the seed.
    unsigned long seedvalue = std::strtoul(seed.c_str(), &end, 10);
    if (!countok || *end != '\0' || hasunknownoption(args)) {
        std::cerr << "usage: velmora-db generate N [--seed S] [--married] [--dir DIR]   (N at most 32767)\n";
        return platform::kUsageStatus;
    }
    options.count = static_cast<int>(count);
    options.seed = static_cast<std::uint32_t>(seedvalue);
    return writeinto(generatemodel(options), dir);
}

int import(Args args) {
    commands::Streams io{std::cout, std::cerr, isatty(STDERR_FILENO) != 0};
    platform::PosixFileSystem files;
    const platform::Environment environment(environ);
    platform::ThreadBudget threads(platform::ThreadBudget::sparethreads());
    // The system refers to locals of this function, so they must live until importcommand has
    // returned.
    commands::System system{files, environment, &threads};
    return importcommand(args, io, system);
}

// A row of the command table. The arguments are passed by value so that run can remove options
// from its own copy.
struct Command {
    std::string_view name;
    std::string_view usage;
    int (*run)(Args args);
    bool ownhelp = false;  // reads --help itself, as the command table's commands do
};

// Both the usage text and the dispatch in runcommand read this table, so a command added here is
// listed and found without further changes.
const Command kCommands[] = {
    {"create", "create DESCRIPTION.txt [--dir DIR]   write the database a description gives",
     create},
    {"dump", "dump FILE... [--kind KIND]            show files in readable form", dump},
    {"generate", "generate N [--seed S] [--married] [--dir DIR]   write a large realistic database",
     generate},
    {"import", kImportUsage, import, true},
};

std::string usage() {
    std::string text = "usage: velmora-db COMMAND ...\n";
    for (const Command& c : kCommands) text.append("  velmora-db ").append(c.usage).append("\n");
    return text;
}

constexpr const char* kHelp =
    "  velmora-db --help      show this help (COMMAND --help: that command's usage)\n"
    "  velmora-db --version   show the version\n";

}  // namespace

int runcommand(int argc, char** argv) {
    if (auto answer = platform::helporversion(argc, argv, "velmora-db", usage(), kHelp)) {
        std::cout << *answer;
        return 0;
    }
    std::string_view name = argc > 1 ? argv[1] : "";
    for (const Command& c : kCommands) {
        if (c.name != name) continue;
        // Only reached when a name from the table matched, so argv[1] exists and the range
        // starting at argv + 2 is valid, though it may be empty.
        Args args(argv + 2, argv + argc);
        // The help option is honoured anywhere among the arguments, before the command checks or
        // does anything.
        if (!c.ownhelp &&
            std::find(args.begin(), args.end(), platform::kHelpOption) != args.end()) {
            std::cout << "usage: velmora-db " << c.usage << "\n";
            return 0;
        }
        return c.run(std::move(args));
    }
    // Reached for an unknown name and also for no name at all, as the empty string matches no
    // entry.
    std::cerr << usage() << kHelp;
    return platform::kUsageStatus;
}

}  // namespace ttafel::dbtool
