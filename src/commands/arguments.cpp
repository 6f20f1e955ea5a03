/*
 * Turns a command's arguments into options and operands by that command's table, and writes the
 * help and usage text from the same table. Parsing runs left to right and stops at the first error
 * or request for help; the number of operands is checked only once the whole line is read. Parsed
 * options carry the table's long names, whether given long or short, so has() and value() look
 * them up by that name, and the table's text must outlive the result.
 */
#include "commands/arguments.h"

#include <algorithm>
#include <charconv>
#include <ostream>

#include "platform/text_forms.h"


namespace ttafel::commands {

namespace {

constexpr std::string_view kHelpName = "help";
constexpr char kHelpLetter = 'h';

const OptionEntry* findlong(const CommandEntry& entry, std::string_view name) {
    for (const OptionEntry& o : entry.options)
        if (o.name == name) return &o;
    return nullptr;
}

// An entry without a short form has the letter 0 and is passed over, so that a zero byte in an
// argument cannot match it.
const OptionEntry* findshort(const CommandEntry& entry, char letter) {
    for (const OptionEntry& o : entry.options)
        if (o.letter != 0 && o.letter == letter) return &o;
    return nullptr;
}

}  // namespace

bool Arguments::has(std::string_view name) const {
    for (const auto& [given, value] : options)
        if (given == name) return true;
    return false;
}

// For "--slack 2 --slack 5" this gives "5". A switch that was given yields an empty view, one that
// was not yields nothing. The view is of this object's own strings and must not outlive them.
std::optional<std::string_view> Arguments::value(std::string_view name) const {
    std::optional<std::string_view> last;
    for (const auto& [given, value] : options)
        if (given == name) last = value;
    return last;
}

std::variant<Arguments, UsageError> parsearguments(const CommandEntry& entry,
                                                   std::span<const std::string> args) {
    Arguments parsed;
    bool optionsended = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Operands may stand between options. An empty argument and a lone "-" are too short to be
        // options and land here as well.
        if (optionsended || arg.size() < 2 || arg[0] != '-') {
            parsed.operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsended = true;
            continue;
        }
        const OptionEntry* option = nullptr;
        std::optional<std::string> attached;  // a value in the same argument
        std::string shown;                    // the option as the user wrote it
        if (arg[1] == '-') {
            std::string_view name = std::string_view(arg).substr(2);
            // Split at the first equals sign: "--name=a=b" gives the value "a=b", and "--name="
            // gives an empty value that still counts as given.
            if (const auto equals = name.find('='); equals != std::string_view::npos) {
                attached = std::string(name.substr(equals + 1));
                name = name.substr(0, equals);
            }
            // Returns before the operands are counted, so help works for a command that was given
            // none of those it needs.
            if (name == kHelpName && !attached) {
                parsed.help = true;
                return parsed;
            }
            option = findlong(entry, name);
            shown = "--" + std::string(name);
        } else {
            if (arg[1] == kHelpLetter && arg.size() == 2) {
                parsed.help = true;
                return parsed;
            }
            option = findshort(entry, arg[1]);
            shown = arg.substr(0, 2);
            // Short switches cannot be bundled: "-ab" is option a with the value "b", or an error
            // when a takes no value.
            if (arg.size() > 2) attached = arg.substr(2);
        }
        if (!option) return UsageError{"unknown option " + shown};
        if (option->value.empty()) {
            if (attached) return UsageError{"the option " + shown + " takes no value"};
            parsed.options.emplace_back(option->name, "");
            continue;
        }
        if (!attached) {
            if (i + 1 >= args.size()) return UsageError{"the option " + shown + " needs a value"};
            // The next argument is taken whole, even when it starts with a dash, so "-o -" works.
            // Moving i past it keeps it from being read again as an operand.
            attached = args[++i];
        }
        parsed.options.emplace_back(option->name, std::move(*attached));
    }
    if (parsed.operands.size() < entry.minoperands) return UsageError{"too few arguments"};
    if (parsed.operands.size() > entry.maxoperands) return UsageError{"too many arguments"};
    return parsed;
}

std::string synopsis(const CommandEntry& entry) {
    std::string text(entry.program);
    text += ' ';
    text += entry.name;
    if (!entry.options.empty()) text += " [OPTIONS]";
    if (!entry.operands.empty()) {
        text += ' ';
        text += entry.operands;
    }
    return text;
}

namespace {

// One option's line of the help: its forms, then its help from column 24.
std::string optionline(const OptionEntry& o) {
    std::string form = "  ";
    if (o.letter) form += std::string("-") + o.letter + ", ";
    form += "--";
    form += o.name;
    if (!o.value.empty()) {
        form += ' ';
        form += o.value;
    }
    constexpr std::size_t kHelpColumn = 24;
    // At least two spaces follow the form: one of 16 characters is padded to 24, one of 30 to 32,
    // which pushes its help text to the right.
    form.resize(std::max(form.size() + 2, kHelpColumn), ' ');
    return form + std::string(o.help) + "\n";
}

}  // namespace

std::string helptext(const CommandEntry& entry) {
    std::string text = "usage: " + synopsis(entry) + "\n" + std::string(entry.purpose) + ".\n";
    if (!entry.options.empty()) text += "\nOptions:\n";
    for (const OptionEntry& o : entry.options) text += optionline(o);
    text +=
        optionline(OptionEntry{.name = "help", .letter = 'h', .value = {}, .help = "this help"});
    if (!entry.details.empty()) {
        text += '\n';
        text += entry.details;
    }
    return text;
}

void showusageerror(const CommandEntry& entry, std::string_view message, std::ostream& err) {
    err << entry.program << ' ' << entry.name << ": " << printable(message) << "\n"
        << "usage: " << synopsis(entry) << "\n"
        << "Try '" << entry.program << ' ' << entry.name << " --help' for more information.\n";
}

std::optional<int> parsenumber(std::string_view text, int smallest, int largest) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end must be reached, so "12x" is refused, as are an empty text, a leading space or plus
    // sign, and a number too large for int.
    if (error != std::errc{} || end != text.data() + text.size() || value < smallest || value > largest)
        return std::nullopt;
    return value;
}

}  // namespace ttafel::commands
