#include "collection/folding.h"

#include <gtest/gtest.h>

namespace ttafel::collection {
namespace {

TEST(Folding, CapitalsOfEveryScriptATinyTafelHoldsFoldToSmallLetters) {
    const std::pair<std::string, std::string> cases[] = {
        {"KENNEDY", "kennedy"},
        {"ÖSTERGÅRD ÆØ", "östergård æø"},
        {"×÷ß", "×÷ß"},                       // no letters to fold
        {"ŁUKASZ ŻYŁA ŠŤASTNÝ", "łukasz żyła šťastný"},  // capitals odd and even in their pairs
        {"ĹĽŇ ŹŽ Ÿ İ", "ĺľň źž ÿ i"},
        {"ΣΩΚΡΑΤΗΣ", "σωκρατησ"},
        {"ЖУКОВ ЁЛКИН", "жуков ёлкин"},
        {std::string("A\xff" "B", 3), std::string("a\xff" "b", 3)},  // not UTF-8: left as it is
    };
    for (const auto& [text, folded] : cases) EXPECT_EQ(foldcase(text), folded) << text;
}

TEST(Folding, WordsAreRunsOfLettersAndDigitsEachOnce) {
    EXPECT_EQ(foldedwords("New York/NEW  york, 12th St.; Göteborg"),
              (std::vector<std::string>{"12th", "göteborg", "new", "st", "york"}));
    EXPECT_TRUE(foldedwords(" ,/- ").empty());
}

}  // namespace
}  // namespace ttafel::collection
