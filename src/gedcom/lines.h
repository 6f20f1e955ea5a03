#pragma once
// The lines of a GEDCOM file, read as bytes: level, cross-reference, tag and
// value, with continuation lines folded into the value they continue.
#include <string>
#include <string_view>
#include <vector>

namespace ttafel::gedcom {

struct GedcomLine {
    int number = 0;     // line number in the file, from 1
    int level = 0;
    std::string xref;   // the line's own cross-reference, without its @ signs
    std::string tag;    // in capitals
    std::string value;  // raw bytes; CONT adds a line break, CONC nothing
    int end = 0;        // index just past this line's subtree: its children start at
                        // the next index, and each child's `end` is where the next one starts
};

// Something the reader noticed, with the line it is about.
struct GedcomProblem {
    int line = 0;
    std::string text;
};

struct GedcomLines {
    std::vector<GedcomLine> lines;        // every accepted line, in file order
    std::vector<GedcomProblem> skipped;   // malformed lines that were left out
    std::vector<GedcomProblem> joined;    // text without a level, joined to the value before it
    int skippedlines = 0;                 // lines left out, sub-lines of a malformed line included
    bool complete = false;                // the TRLR line was reached
    bool stopped = false;                 // a malformed line stopped the reading (the last of `skipped`)
    std::string fatal;                    // not a GEDCOM file at all
};

// One line split into its parts, as bytes.
struct LineParts {
    int level = 0;  // -1 when the level number is too long to be one
    std::string_view xref, tag, value;
};
// Splits one line (leading blanks removed, starting with a digit) into its
// parts; returns what is wrong with it, or "" when it is well-formed.
std::string parseline(std::string_view text, LineParts& out);

// Reads the lines of `file` (byte order mark already removed). A malformed
// line is recorded in `skipped` and left out with its sub-lines, or, with
// `stoponmalformed`, ends the reading. Nothing after the TRLR line is read.
GedcomLines readgedcomlines(std::string_view file, bool stoponmalformed);

// The cross-reference a pointer value names ("@I1@" -> "I1"), or "" when the
// value is not a pointer.
std::string_view pointerof(std::string_view value);

// The text with the letters a-z in capitals: tags, keywords and month names
// compare without regard to case.
std::string asciicapitals(std::string_view s);

// A text value as written: "@@" stands for "@", a calendar or other "@#...@"
// escape is left out, and blanks at both ends are removed.
std::string textof(std::string_view value);

}  // namespace ttafel::gedcom
