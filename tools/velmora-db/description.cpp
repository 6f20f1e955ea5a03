/*
 * Turns a line-based text into a gedcom::DatabaseModel and converts between UTF-8 and code page
 * 437. parsedescription runs a fresh Parser, which trims each line, picks a handler by its first
 * word and stops at the first problem. The handlers return an empty string on success and a
 * message otherwise; they cut the rest of the line up with split or words and read values through
 * number and text. Marriages and selections are checked against the individuals in finish, after
 * the last line, so their lines may come before the indiv lines they refer to.
 */
#include "description.h"

#include <charconv>
#include <vector>

#include "gedcom/charset.h"
#include "platform/cp437.h"
#include "platform/utf8.h"
#include "gedcom/writer_layout.h"

namespace ttafel::dbtool {

// ASCII is copied unchanged, control characters included; everything else goes through the code
// page table. One undecodable sequence or unmapped character fails the whole text, so a caller
// never gets a shortened one.
std::optional<std::string> utf8tocp437(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const platform::Utf8Char d = platform::decodeutf8(text.substr(i));
        // A length of 0 has to end the loop, since adding it to i would decode the same position
        // for ever.
        if (d.length == 0) return std::nullopt;
        i += d.length;
        const char32_t ch = d.ch;
        if (ch < 0x80) {
            out += static_cast<char>(ch);
            continue;
        }
        auto byte = platform::unicodetocp437(ch);
        if (!byte) return std::nullopt;
        out += static_cast<char>(*byte);
    }
    return out;
}

std::string cp437toutf8(std::string_view bytes) {
    std::string out;
    for (char c : bytes) {
        auto b = static_cast<unsigned char>(c);
        // Bytes 32 to 126 are the same in both encodings; the others, control bytes included, take
        // their character from the table, as 0x82 becomes é.
        platform::appendutf8(out, b >= 32 && b < 127 ? b : platform::cp437tounicode(b));
    }
    return out;
}

namespace {

// Includes \r so that lines ending in CR LF parse like those ending in LF. The result is a view
// into the caller's text, as with split and words, and is valid only as long as that text.
std::string_view trim(std::string_view s) {
    std::size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string_view::npos) return {};
    std::size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// Keeps empty parts, because columns go by position: "A||M" gives "A", "" and "M", and an empty
// text gives one empty part. Quotes are not looked at, so a bar inside a quoted name also
// separates; \x7c puts one into a text.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t at = s.find(sep, start);
        parts.push_back(trim(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start)));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

// Blank-separated words; a word in double quotes may hold blanks.
std::vector<std::string_view> words(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < s.size()) {
        if (s[i] == ' ' || s[i] == '\t' || s[i] == '\r') {
            ++i;
            continue;
        }
        std::size_t start = i;
        if (s[i] == '"') {
            // A backslash takes the next character with it, so an escaped quote does not end the
            // word. The surrounding quotes stay in the word: parsesetup tells control strings from
            // key=value words by them.
            ++i;
            while (i < s.size() && s[i] != '"') i += s[i] == '\\' ? 2 : 1;
            ++i;
        } else {
            while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
        }
        // An unclosed quote or a trailing backslash can carry i past the end, so the length is cut
        // to what is there.
        out.push_back(s.substr(start, std::min(i, s.size()) - start));
    }
    return out;
}

// Accepts a decimal number only if it fills the whole text and lies in low to high, both included.
// Empty text, "12x", " 5", "+5" and values too big for int all give nullopt.
std::optional<int> number(std::string_view s, int low, int high) {
    int value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size() || value < low || value > high) return std::nullopt;
    return value;
}

int hexdigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A text: UTF-8, with \xNN escapes for raw bytes; in double quotes or not.
std::optional<std::string> text(std::string_view s) {
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
    std::string out;
    std::string plain;
    // Converts the plain characters gathered so far. They must be converted before a raw byte is
    // appended, both to keep the order and because the raw byte is already in its final form and
    // must not be decoded as UTF-8.
    auto flush = [&]() -> bool {
        auto converted = utf8tocp437(plain);
        if (!converted) return false;
        out += *converted;
        plain.clear();
        return true;
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            plain += s[i];
            continue;
        }
        // An escape needs three more characters: for \x1b at i = 0 the last digit is at index 3,
        // so the text must be at least 4 long.
        if (i + 3 >= s.size()) return std::nullopt;
        if (s.substr(i + 1, 1) != "x" || hexdigit(s[i + 2]) < 0 || hexdigit(s[i + 3]) < 0) return std::nullopt;
        if (!flush()) return std::nullopt;
        // \x1b gives 1 * 16 + 11 = 27.
        out += static_cast<char>(hexdigit(s[i + 2]) * 16 + hexdigit(s[i + 3]));
        i += 3;
    }
    if (!flush()) return std::nullopt;
    return out;
}

// Collects one description into model_. parse returns the model only when every line and finish
// succeeded, so a half-filled model never leaves the class.
class Parser {
public:
    std::optional<gedcom::DatabaseModel> parse(std::string_view all, DescriptionError& error) {
        int lineno = 0;
        std::size_t start = 0;
        // The last line needs no newline: end then becomes all.size() and start moves one past it,
        // which ends the loop. Text that ends in a newline yields one more empty line, which is
        // skipped.
        while (start <= all.size()) {
            std::size_t end = all.find('\n', start);
            if (end == std::string_view::npos) end = all.size();
            ++lineno;
            std::string_view line = trim(all.substr(start, end - start));
            start = end + 1;
            // Only a # that starts the line makes a comment; later in a line it is ordinary data.
            if (line.empty() || line.front() == '#') continue;
            std::string problem = parseline(line);
            if (!problem.empty()) {
                error = {lineno, problem};
                return std::nullopt;
            }
        }
        std::string problem = finish();
        if (!problem.empty()) {
            error = {0, problem};
            return std::nullopt;
        }
        return model_;
    }

private:
    std::string parseline(std::string_view line) {
        std::size_t blank = line.find_first_of(" \t");
        std::string_view keyword = line.substr(0, blank);
        // A keyword alone on its line has no blank, and substr at npos would throw, so rest is
        // left empty.
        std::string_view rest = blank == std::string_view::npos ? std::string_view() : trim(line.substr(blank));
        if (keyword == "stamp") return parsestamp(rest);
        if (keyword == "files") return parsefiles(rest);
        if (keyword == "index") return parseindex(rest);
        if (keyword == "sortkeys") return parsesortkeys(rest);
        if (keyword == "indiv") return parseindiv(rest);
        if (keyword == "marriage") return parsemarriage(rest);
        // Any of the three select keywords asks for a selection, even a select line without
        // numbers; finish then fills it with zeros.
        if (keyword.starts_with("select")) selectfile_ = true;
        if (keyword == "select") return parseselect(rest);
        if (keyword == "selectbyte") return parseselectbyte(rest);
        if (keyword == "selectextra") return parsecount(rest, 0, 255, model_.selectextrahdr, "selectextra");
        if (keyword == "list") return parselist(rest);
        if (keyword == "relblock") return parsecount(rest, 1, 32767, model_.relblocksize, "relblock");
        if (keyword == "setup") return parsesetup(rest);
        return "unknown line \"" + std::string(keyword) + "\"";
    }

    std::string parsestamp(std::string_view rest) {
        auto stamp = text(rest);
        // The size is taken after conversion, so an \xNN escape counts as one byte.
        if (!stamp || stamp->size() != model_.stamp.size()) return "the stamp must be 6 bytes";
        std::copy(stamp->begin(), stamp->end(), model_.stamp.begin());
        return {};
    }

    std::string parsefiles(std::string_view rest) {
        for (std::string_view word : words(rest)) {
            std::size_t eq = word.find('=');
            std::string_view key = word.substr(0, eq);
            std::string value(eq == std::string_view::npos ? "" : word.substr(eq + 1));
            // The name is joined to the output folder later, so one with a slash, which would
            // point to another folder, is refused. Quotes have no effect here, as the word starts
            // with the key, so a name cannot hold blanks.
            if (value.empty() || value.find('/') != std::string::npos) return "bad file name in \"" + std::string(word) + "\"";
            gedcom::FileNames& f = model_.files;
            std::string* target = key == "name" ? &f.name : key == "misc" ? &f.misc : key == "index" ? &f.index
                                : key == "select" ? &f.select : key == "rel" ? &f.rel : key == "setup" ? &f.setup
                                : nullptr;
            if (!target) return "unknown file \"" + std::string(key) + "\"";
            *target = value;
        }
        return {};
    }

    std::string parseindex(std::string_view rest) {
        if (rest == "married") {
            model_.marriedindex = true;
        } else if (rest == "plain") {
            model_.marriedindex = false;
        } else {
            return "index is \"married\" or \"plain\"";
        }
        return {};
    }

    std::string parsesortkeys(std::string_view rest) {
        // A sortkeys line replaces the whole list instead of adding to it; without codes it leaves
        // the list empty.
        model_.sortkeys.clear();
        for (std::string_view word : words(rest)) {
            auto code = number(word, 0, 255);
            if (!code) return "a sort-key field code is 0 to 255";
            model_.sortkeys.push_back(*code);
        }
        if (model_.sortkeys.size() > 7) return "at most 7 sort keys";
        return {};
    }

    std::string parseindiv(std::string_view rest) {
        if (static_cast<int>(model_.individuals.size()) >= gedcom::kMaxIndividuals) return "more than 32767 individuals";
        std::vector<std::string_view> cols = split(rest, '|');
        if (cols.size() > 6) return "an individual has at most 6 columns";
        // Columns left out at the end become empty views, so the code below can index all six.
        cols.resize(6);
        gedcom::Individual ind;
        auto surname = text(cols[0]);
        auto given = text(cols[1]);
        auto place = text(cols[4]);
        if (!surname || surname->empty()) return "an individual needs a surname";
        if (!given || !place) return "a text has a character outside code page 437 or a bad \\x escape";
        ind.surname = *surname;
        ind.given = *given;
        ind.birthplace = *place;
        if (cols[2].size() > 1) return "sex is one character";
        if (!cols[2].empty()) ind.sex = cols[2][0];
        if (!cols[3].empty()) {
            auto year = number(cols[3], -32768, 32767);
            if (!year) return "bad birth year";
            ind.year = static_cast<std::int16_t>(*year);
        }
        for (std::string_view flag : words(cols[5])) {
            std::string problem = applyflag(ind, flag);
            if (!problem.empty()) return problem;
        }
        model_.individuals.push_back(ind);
        return {};
    }

    // Flags apply from left to right on one byte: dil is bits 0-1, ail bits 2-3 and keep bit 7.
    // intflags overwrites the whole byte, so it undoes flags written before it.
    static std::string applyflag(gedcom::Individual& ind, std::string_view flag) {
        if (flag == "keep") {
            ind.intflags |= 128;
            return {};
        }
        std::size_t eq = flag.find('=');
        std::string_view key = flag.substr(0, eq);
        // -1: no value, or one outside 0-255.
        const int value =
            eq == std::string_view::npos ? -1 : number(flag.substr(eq + 1), 0, 255).value_or(-1);
        if (key == "intflags" && value >= 0) {
            ind.intflags = static_cast<std::uint8_t>(value);
        } else if (key == "ail" && value >= 0 && value <= 3) {
            // Clears the two bits before setting them, so a repeated flag replaces the earlier
            // value. Starting from 0, "ail=2 dil=1 keep" gives 8 + 1 + 128 = 137.
            ind.intflags = static_cast<std::uint8_t>((ind.intflags & ~12) | (value << 2));
        } else if (key == "dil" && value >= 0 && value <= 3) {
            ind.intflags = static_cast<std::uint8_t>((ind.intflags & ~3) | value);
        } else {
            return "bad flag \"" + std::string(flag) + "\"";
        }
        return {};
    }

    std::string parsemarriage(std::string_view rest) {
        std::vector<std::string_view> w = words(rest);
        if (w.size() != 2) return "a marriage names two individuals";
        auto a = number(w[0], 1, gedcom::kMaxIndividuals);
        auto b = number(w[1], 1, gedcom::kMaxIndividuals);
        // Only the range is checked here; whether both individuals exist is known once all lines
        // are read, in finish.
        if (!a || !b) return "bad individual number";
        model_.marriages.push_back({*a, *b});
        return {};
    }

    std::string parseselect(std::string_view rest) {
        for (std::string_view word : words(rest)) {
            std::size_t dash = word.find('-');
            auto first = number(word.substr(0, dash), 1, gedcom::kMaxIndividuals);
            auto last = dash == std::string_view::npos ? first : number(word.substr(dash + 1), 1, gedcom::kMaxIndividuals);
            if (!first || !last || *last < *first) return "bad selection \"" + std::string(word) + "\"";
            // "5-9" adds 5, 6, 7, 8 and 9, each with byte 1; a single number is a range of one.
            for (int n = *first; n <= *last; ++n) selected_.push_back({n, 1});
        }
        return {};
    }

    std::string parseselectbyte(std::string_view rest) {
        std::vector<std::string_view> w = words(rest);
        auto n = w.size() == 2 ? number(w[0], 1, gedcom::kMaxIndividuals) : std::nullopt;
        auto value = w.size() == 2 ? number(w[1], 0, 255) : std::nullopt;
        if (!n || !value) return "selectbyte takes an individual number and a byte";
        selected_.push_back({*n, *value});
        return {};
    }

    std::string parselist(std::string_view rest) {
        // lists stays unset until the first list line, which keeps "no lists" apart from "a list
        // with no entries". A bare list line adds an empty list and so still takes up a list
        // number.
        if (!model_.lists) model_.lists.emplace();
        gedcom::RelList list;
        for (std::string_view word : words(rest)) {
            auto n = number(word, -32768, 32767);
            if (!n) return "bad individual number in a list";
            list.push_back(*n);
        }
        model_.lists->push_back(list);
        return {};
    }

    // Shared by the lines that hold one number; target changes only if the value is in range.
    static std::string parsecount(std::string_view rest, int low, int high, int& target, std::string_view what) {
        auto value = number(rest, low, high);
        if (!value) return std::string(what) + " is " + std::to_string(low) + " to " + std::to_string(high);
        target = *value;
        return {};
    }

    std::string parsesetup(std::string_view rest) {
        std::vector<std::string_view> w = words(rest);
        if (w.empty()) return "a setup needs its number";
        gedcom::PrinterSetup s;
        auto number1 = number(w[0], 1, gedcom::writerlayout::kSetups);
        if (!number1) return "a setup number is 1 to 9";
        s.number = *number1;
        std::size_t control = 0;
        for (std::size_t i = 1; i < w.size(); ++i) {
            std::string_view word = w[i];
            // Quoted words fill the control strings in the order they appear, and key=value words
            // may stand between them. Strings not given keep their initial value.
            if (word.front() == '"') {
                auto t = text(word);
                if (!t || control >= s.control.size()) return "a setup has five quoted control strings";
                s.control[control++] = *t;
                continue;
            }
            std::size_t eq = word.find('=');
            std::string_view key = word.substr(0, eq);
            auto value = eq == std::string_view::npos ? std::nullopt : number(word.substr(eq + 1), 0, 255);
            std::uint8_t* target = key == "printer" ? &s.printer : key == "width" ? &s.width
                                 : key == "length" ? &s.length : nullptr;
            if (!target || !value) return "bad setup value \"" + std::string(word) + "\"";
            *target = static_cast<std::uint8_t>(*value);
        }
        model_.setups.push_back(s);
        return {};
    }

    // Resolves the individual numbers, which start at 1 while the vectors start at 0. The lower
    // bound was checked when the lines were read, so only count is tested here.
    std::string finish() {
        int count = static_cast<int>(model_.individuals.size());
        for (std::size_t k = 0; k < model_.marriages.size(); ++k) {
            const gedcom::Marriage& m = model_.marriages[k];
            if (m.spouse1 > count || m.spouse2 > count) return "a marriage names an individual who is not described";
            // Marriages are numbered from 1 in line order. Someone named in several keeps the
            // number of the last one.
            model_.individuals[static_cast<std::size_t>(m.spouse1 - 1)].marriage = static_cast<int>(k) + 1;
            model_.individuals[static_cast<std::size_t>(m.spouse2 - 1)].marriage = static_cast<int>(k) + 1;
        }
        if (selectfile_) {
            model_.selection.emplace(static_cast<std::size_t>(count), 0);
            // Entries apply in line order, so the last one for an individual wins: "select 5-9"
            // and then "selectbyte 7 255" leaves 255 for 7 and 1 for the other four.
            for (auto [n, value] : selected_) {
                if (n > count) return "a selection names an individual who is not described";
                (*model_.selection)[static_cast<std::size_t>(n - 1)] = static_cast<std::uint8_t>(value);
            }
        }
        return {};
    }

    gedcom::DatabaseModel model_;
    // Individual number and selection byte, held back until finish knows how many individuals
    // there are.
    std::vector<std::pair<int, int>> selected_;
    bool selectfile_ = false;  // a select, selectbyte or selectextra line was seen
};

}  // namespace

// Sets error only on failure, so it means something only when the result is nullopt.
std::optional<gedcom::DatabaseModel> parsedescription(std::string_view text, DescriptionError& error) {
    return Parser().parse(text, error);
}

}  // namespace ttafel::dbtool
