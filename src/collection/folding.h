#pragma once
// Surnames and place words as the collection searches them: without regard
// to case, for every letter a Tiny Tafel's text can hold once decoded.
#include <string>
#include <string_view>
#include <vector>

namespace ttafel::collection {

// The UTF-8 text with its capitals in lower case: ASCII, Latin-1, Latin
// Extended-A, Greek and Cyrillic letters. Other characters stay as they are.
std::string foldcase(std::string_view utf8);

// The words of a text, folded, each once, sorted: runs of letters and
// digits, where any character beyond ASCII counts as a letter.
std::vector<std::string> foldedwords(std::string_view utf8);

}  // namespace ttafel::collection
