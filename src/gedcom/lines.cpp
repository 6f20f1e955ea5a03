#include "gedcom/lines.h"

#include <cstdint>

namespace ttafel::gedcom {

namespace {

constexpr const char* kNotGedcom = "not a GEDCOM file: the first line is not \"0 HEAD\"";

bool blankchar(char c) { return c == ' ' || c == '\t'; }
bool digitchar(char c) { return c >= '0' && c <= '9'; }
bool istagchar(char c) {
    return digitchar(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

}  // namespace

std::string parseline(std::string_view s, LineParts& out) {
    std::size_t i = 0;
    int level = 0;
    while (i < s.size() && digitchar(s[i])) {
        if (i >= 4) {
            out.level = -1;  // unknown: nothing after it is taken for its sub-lines
            return "level number too long";
        }
        level = level * 10 + (s[i] - '0');
        ++i;
    }
    out.level = level;
    if (i == s.size()) return "no tag after the level number";
    if (!blankchar(s[i])) return "no blank after the level number";
    while (i < s.size() && blankchar(s[i])) ++i;
    if (i < s.size() && s[i] == '@') {
        std::size_t close = s.find('@', i + 1);
        if (close == std::string_view::npos || close == i + 1) return "unclosed cross-reference";
        out.xref = s.substr(i + 1, close - i - 1);
        i = close + 1;
        if (i == s.size() || !blankchar(s[i])) return "no tag after the cross-reference";
        while (i < s.size() && blankchar(s[i])) ++i;
    }
    std::size_t tagstart = i;
    while (i < s.size() && istagchar(s[i])) ++i;
    if (i == tagstart) return "no tag";
    out.tag = s.substr(tagstart, i - tagstart);
    if (i < s.size()) {
        if (!blankchar(s[i])) return "tag followed by '" + std::string(1, s[i]) + "'";
        out.value = s.substr(i + 1);
    }
    return "";
}

namespace {

// Walks the physical lines, numbering them as an editor does: CR LF is one
// line end, a lone CR or LF another.
class LineSplitter {
public:
    explicit LineSplitter(std::string_view file) : file_(file) {
        // DOS end-of-file padding after the last line.
        while (!file_.empty() && file_.back() == '\x1A') file_.remove_suffix(1);
    }
    bool next(std::string_view& line, int& number) {
        if (pos_ >= file_.size()) return false;
        std::size_t end = file_.find_first_of("\r\n", pos_);
        if (end == std::string_view::npos) end = file_.size();
        line = file_.substr(pos_, end - pos_);
        number = ++number_;
        pos_ = end;
        if (pos_ < file_.size()) {
            if (file_[pos_] == '\r' && pos_ + 1 < file_.size() && file_[pos_ + 1] == '\n') ++pos_;
            ++pos_;
        }
        return true;
    }

private:
    std::string_view file_;
    std::size_t pos_ = 0;
    int number_ = 0;
};

}  // namespace

GedcomLines readgedcomlines(std::string_view file, bool stoponmalformed) {
    GedcomLines result;
    auto& lines = result.lines;
    lines.reserve(file.size() / 16);
    std::vector<int> open;  // indices of the lines whose subtrees are still open, by level
    int valueline = -1;     // the line that CONT and CONC lines continue
    int skipbelow = -1;     // while >= 0: lines deeper than this level belong to a skipped line
    bool trailer = false;

    auto closeto = [&](int level) {
        while (static_cast<int>(open.size()) > level) {
            lines[open.back()].end = static_cast<int>(lines.size());
            open.pop_back();
        }
    };
    auto skip = [&](int number, std::string text) {
        result.skipped.push_back({number, std::move(text)});
        ++result.skippedlines;
        if (stoponmalformed) result.stopped = true;
    };

    LineSplitter splitter(file);
    std::string_view raw;
    int number = 0;
    while (!result.stopped && splitter.next(raw, number)) {
        std::size_t start = 0;
        while (start < raw.size() && blankchar(raw[start])) ++start;
        std::string_view text = raw.substr(start);
        if (text.empty()) continue;

        if (!digitchar(text[0])) {
            // A line break inside a value, as some programs write: the text
            // belongs to the value before it.
            if (valueline < 0) {
                if (lines.empty()) {
                    result.fatal = kNotGedcom;
                    return result;
                }
                skip(number, "text without a level number");
                continue;
            }
            lines[valueline].value += '\n';
            lines[valueline].value += raw;
            result.joined.push_back({number, "text without a level number joined to line " +
                                                   std::to_string(lines[valueline].number)});
            continue;
        }

        LineParts parsed;
        std::string wrong = parseline(text, parsed);
        if (lines.empty() && (!wrong.empty() || parsed.level != 0 || asciicapitals(parsed.tag) != "HEAD")) {
            result.fatal = kNotGedcom;
            return result;
        }
        if (skipbelow >= 0 && parsed.level > skipbelow) {
            ++result.skippedlines;
            continue;
        }
        if (!wrong.empty()) {
            skip(number, wrong);  // with its sub-lines, which have lost their place
            skipbelow = parsed.level;
            valueline = -1;
            continue;
        }
        skipbelow = -1;
        int deepest = static_cast<int>(open.size());  // the level a new line may have at most
        if (parsed.level > deepest) {
            skip(number, "level " + std::to_string(parsed.level) + " after a line of level " +
                             std::to_string(deepest - 1));
            skipbelow = parsed.level;
            valueline = -1;
            continue;
        }

        std::string tag = asciicapitals(parsed.tag);
        if ((tag == "CONT" || tag == "CONC") && valueline >= 0 &&
            parsed.level == lines[valueline].level + 1) {
            if (tag == "CONT") lines[valueline].value += '\n';
            lines[valueline].value += parsed.value;
            continue;
        }
        closeto(parsed.level);
        if (parsed.level == 0 && tag == "TRLR") {
            trailer = true;
            break;
        }
        GedcomLine& line = lines.emplace_back();
        line.number = number;
        line.level = parsed.level;
        line.xref = parsed.xref;
        line.tag = std::move(tag);
        line.value = parsed.value;
        valueline = static_cast<int>(lines.size()) - 1;
        open.push_back(valueline);
    }
    closeto(0);
    result.complete = trailer;
    if (lines.empty() && !result.stopped) result.fatal = "the file is empty";
    return result;
}

std::string asciicapitals(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string_view pointerof(std::string_view value) {
    if (value.size() < 3 || value.front() != '@' || value.back() != '@' || value[1] == '#')
        return {};
    value = value.substr(1, value.size() - 2);
    if (value.find('@') != std::string_view::npos) return {};
    return value;
}

std::string textof(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '@' && i + 1 < value.size()) {
            if (value[i + 1] == '@') {
                out += '@';
                ++i;
                continue;
            }
            if (value[i + 1] == '#') {
                std::size_t close = value.find('@', i + 2);
                if (close != std::string_view::npos) {
                    i = close;
                    if (i + 1 < value.size() && value[i + 1] == ' ') ++i;
                    continue;
                }
            }
        }
        out += value[i];
    }
    std::size_t first = out.find_first_not_of(" \t\n");
    if (first == std::string::npos) return "";
    std::size_t last = out.find_last_not_of(" \t\n");
    return out.substr(first, last - first + 1);
}

}  // namespace ttafel::gedcom
