// The command-line parser over one command's table of options.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/arguments.h"

namespace ttafel::commands {
namespace {

// Each row gives the long name, the short letter or 0 for none, the name of the value and the
// purpose. An empty value name makes the option a switch, as with undated.
constexpr OptionEntry kOptions[] = {
    {"slack", 0, "N", "years"},
    {"undated", 0, "", "a switch"},
    {"output", 'o', "FILE", "where"},
};
// One or two operands are allowed, which the "too few" and "too many" cases below rely on. The
// handler can stay null because these tests only parse and print help.
const CommandEntry kEntry{.name = "try", .operands = "A B...", .purpose = "a test", .options = kOptions,
                        .minoperands = 1, .maxoperands = 2, .details = {}, .run = nullptr};

std::variant<Arguments, UsageError> parse(std::vector<std::string> args) {
    return parsearguments(kEntry, args);
}

TEST(Arguments, TakesOptionsInEveryFormAndOperandsAround) {
    // The rows also fix the less obvious rules: the last of a repeated option wins, a lone "-" is
    // an operand, and an option that needs a value takes the next argument even when it starts
    // with a dash, as "-3" does.
    const struct {
        std::vector<std::string> args;
        std::string slack, output;
        bool undated;
        std::vector<std::string> operands;
    } cases[] = {
        {{"a", "--slack", "5", "b"}, "5", "", false, {"a", "b"}},
        {{"--slack=7", "a"}, "7", "", false, {"a"}},
        {{"--slack=", "a"}, "", "", false, {"a"}},
        {{"-o", "out.tt", "a"}, "", "out.tt", false, {"a"}},
        {{"-oout.tt", "a", "--undated"}, "", "out.tt", true, {"a"}},
        {{"--slack", "1", "--slack", "2", "a"}, "2", "", false, {"a"}},
        {{"a", "--", "--undated"}, "", "", false, {"a", "--undated"}},
        {{"-", "--slack", "-3"}, "-3", "", false, {"-"}},
    };
    for (const auto& c : cases) {
        // Reads two arguments, so each row here must have at least two.
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        auto parsed = parse(c.args);
        ASSERT_TRUE(std::holds_alternative<Arguments>(parsed)) << std::get<UsageError>(parsed).message;
        const Arguments& a = std::get<Arguments>(parsed);
        // An absent option and an empty value both compare as "", so the "--slack=" row shows only
        // that the form is accepted.
        EXPECT_EQ(a.value("slack").value_or(""), c.slack);
        EXPECT_EQ(a.value("output").value_or(""), c.output);
        EXPECT_EQ(a.has("undated"), c.undated);
        EXPECT_EQ(a.operands, c.operands);
        EXPECT_FALSE(a.help);
    }
}

TEST(Arguments, RefusesWhatTheTableDoesNotAllow) {
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--bogus", "a"}, "unknown option --bogus"},
        {{"--bogus=1", "a"}, "unknown option --bogus"},
        {{"-x", "a"}, "unknown option -x"},
        {{"a", "--slack"}, "the option --slack needs a value"},
        {{"a", "-o"}, "the option -o needs a value"},
        {{"--undated=yes", "a"}, "the option --undated takes no value"},
        {{}, "too few arguments"},
        {{"a", "b", "c"}, "too many arguments"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        auto parsed = parse(c.args);
        ASSERT_TRUE(std::holds_alternative<UsageError>(parsed));
        EXPECT_EQ(std::get<UsageError>(parsed).message, c.message);
    }
}

TEST(Arguments, HelpAnywhereAmongTheOptionsWins) {
    // Help must win over too few operands, over three where two are allowed, and over an unknown
    // option that follows it.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--help"}, {"a", "b", "c", "-h"}, {"--slack", "1", "--help", "--bogus"}}) {
        auto parsed = parse(args);
        ASSERT_TRUE(std::holds_alternative<Arguments>(parsed));
        EXPECT_TRUE(std::get<Arguments>(parsed).help);
    }
    // After "--" it is an operand like any other.
    EXPECT_FALSE(std::get<Arguments>(parse({"--", "--help"})).help);
}

TEST(Arguments, HelpTextListsEveryOption) {
    const std::string help = helptext(kEntry);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(help.rfind("usage: ttafel try [OPTIONS] A B...\na test.\n", 0), 0u) << help;
    EXPECT_NE(help.find("  --slack N             years\n"), std::string::npos) << help;
    EXPECT_NE(help.find("  -o, --output FILE     where\n"), std::string::npos) << help;
    EXPECT_NE(help.find("  -h, --help            this help\n"), std::string::npos) << help;
}

TEST(Arguments, NumbersMustBeWholeAndWithinBounds) {
    EXPECT_EQ(parsenumber("12", 0, 100), 12);
    EXPECT_EQ(parsenumber("0", 0, 100), 0);
    // The bad inputs are empty, just outside either bound, not wholly digits, or far too large.
    for (const char* bad : {"", "-1", "101", "1.5", "12x", " 1", "99999999999"})
        EXPECT_EQ(parsenumber(bad, 0, 100), std::nullopt) << bad;
}

}  // namespace
}  // namespace ttafel::commands
