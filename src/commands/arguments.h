#pragma once
// The command line as a table: each command lists its options and operands,
// and one parser, one usage line and one help text serve them all.
#include <array>
#include <cstddef>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "commands/program_name.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/threads.h"

namespace ttafel::commands {

// Where a command writes, and what it may read as standard input.
// errterminal says whether progress lines may be shown; outterminal that
// the output reaches a terminal, where no control byte from outside may.
struct Streams {
    std::ostream& out;
    std::ostream& err;
    bool errterminal = false;
    bool outterminal = false;
    std::istream* in = nullptr;  // none: standard input is not offered
};

// One option a command takes, as the command table lists it.
struct OptionEntry {
    std::string_view name;    // the long form without its dashes: "slack"
    char letter = 0;          // the short form, 'o' for -o; 0 for none
    std::string_view value;   // what the value is called in the help ("N"); empty for a switch
    std::string_view help;
};

// One table of options made of two.
template <std::size_t A, std::size_t B>
constexpr std::array<OptionEntry, A + B> joinoptions(const std::array<OptionEntry, A>& first,
                                                    const std::array<OptionEntry, B>& second) {
    std::array<OptionEntry, A + B> joined{};
    for (std::size_t i = 0; i < A; ++i) joined[i] = first[i];
    for (std::size_t i = 0; i < B; ++i) joined[A + i] = second[i];
    return joined;
}

// The options and operands of one command line, as given.
struct Arguments {
    std::vector<std::pair<std::string_view, std::string>> options;  // name and value, in order
    std::vector<std::string> operands;
    bool help = false;

    bool has(std::string_view name) const;
    // The value given last for the option.
    std::optional<std::string_view> value(std::string_view name) const;
};

// What a command reaches besides its streams, as the entry point gives it:
// the files, the environment's variables and the process's threads.
struct System {
    platform::FileSystem& files;
    const platform::Environment& environment;
    // Where the threads of work beside a command's own come from; none: the
    // command works on its own thread alone.
    platform::ThreadBudget* threads = nullptr;
};

struct CommandEntry;
using CommandRun = int (*)(const CommandEntry& entry, const Arguments& args, Streams& io, System& system);

// A command's entry in the command table: what it takes and its routine.
struct CommandEntry {
    std::string_view program = kProgramName;  // the program whose command it is
    std::string_view name;
    std::string_view operands;   // "MINE OTHER..."
    std::string_view purpose;    // one line
    std::span<const OptionEntry> options;
    std::size_t minoperands = 0;
    std::size_t maxoperands = 0;  // kAnyNumber for no limit
    std::string_view details;     // more help text after the options
    CommandRun run = nullptr;
};

inline constexpr std::size_t kAnyNumber = static_cast<std::size_t>(-1);

// The operand that stands for standard input, and the name -o takes for
// standard output.
inline constexpr std::string_view kStandardInput = "-";
inline constexpr std::string_view kStandardOutput = "-";

struct UsageError {
    std::string message;
};

// Long options as --name VALUE or --name=VALUE, short ones as -o VALUE or
// -oVALUE; "--" ends the options; "-" alone is an operand. --help (or -h)
// anywhere among the options asks for the help and nothing else.
std::variant<Arguments, UsageError> parsearguments(const CommandEntry& entry,
                                                   std::span<const std::string> args);

// "ttafel match [OPTIONS] MINE OTHER..."
std::string synopsis(const CommandEntry& entry);
// The synopsis and purpose, each option with its help, then the details.
std::string helptext(const CommandEntry& entry);
// A usage error as it goes to standard error: the message (escaped, as it
// may quote the command line), the synopsis and where to find more.
void showusageerror(const CommandEntry& entry, std::string_view message, std::ostream& err);

// A whole number between the bounds, or nothing.
std::optional<int> parsenumber(std::string_view text, int smallest, int largest);

}  // namespace ttafel::commands
