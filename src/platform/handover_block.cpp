#include "platform/handover_block.h"

#include <charconv>
#include <cstdio>
#include <optional>

#include "platform/handoff.h"

namespace ttafel {

namespace {

constexpr std::string_view kFirstLine = "VELMORA HAND-OVER BLOCK 1";
constexpr std::string_view kCut = "...";

// Newlines are escaped too, so a text cannot break the line-by-line form: the bytes 65 and 10 come
// out as "A\x0a".
void appendtext(std::string& out, std::string_view text) {
    out += '"';
    // The unsigned type keeps a byte above 127 from being sign-extended in snprintf: 0xc9 gives
    // \xc9, four characters plus the terminating zero, which just fills hex.
    for (unsigned char c : text) {
        if (c >= 32 && c < 127 && c != '"' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    out += '"';
}

// How much of a damaged value a message quotes.
constexpr std::size_t kQuotedBytes = 24;

// A value of a damaged block as a message shows it: quoted as in the file
// form, its first kQuotedBytes bytes at most (then "..."), so the message stays
// one short line of printable text whatever the file holds.
std::string quoted(std::string_view value) {
    std::string out;
    appendtext(out, value.substr(0, kQuotedBytes));
    if (value.size() > kQuotedBytes) out += kCut;
    return out;
}

// An empty list leaves the name alone on its line, which readall reads back as an empty list.
void appendints(std::string& out, std::string_view name, const std::vector<std::int16_t>& values) {
    out += name;
    for (auto v : values) {
        out += ' ';
        out += std::to_string(v);
    }
    out += '\n';
}

void appendtexts(std::string& out, std::string_view name, const std::vector<std::string>& texts) {
    out += name;
    for (const auto& t : texts) {
        out += ' ';
        appendtext(out, t);
    }
    out += '\n';
}

// Reads the values of one line after its name.
class LineReader {
public:
    explicit LineReader(std::string_view rest) : rest_(rest) {}

    bool atend() {
        skipblanks();
        return rest_.empty();
    }

    // Returns an error message, or empty on success.
    std::string readint(std::int16_t& value) {
        skipblanks();
        size_t end = rest_.find(' ');
        std::string_view word = rest_.substr(0, end);
        int v = 0;
        // from_chars stops at the first character it cannot use, so its end pointer must reach the
        // end of the word: 12x stops after 12 and is refused. Reading into an int first lets 40000
        // get the range message below instead of wrapping.
        auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
        if (word.empty() || ec != std::errc() || ptr != word.data() + word.size()) {
            return quoted(word) + " is not a whole number";
        }
        if (v < -32768 || v > 32767) return quoted(word) + " does not fit in 16 bits";
        value = static_cast<std::int16_t>(v);
        rest_.remove_prefix(word.size());
        return {};
    }

    // Decodes one quoted text and moves rest_ past its closing quote. A raw quote ends the text,
    // so one inside it has to be written as \x22.
    std::string readtext(std::string& text) {
        skipblanks();
        if (rest_.empty() || rest_[0] != '"') return "a text in double quotes was expected";
        text.clear();
        size_t i = 1;
        while (i < rest_.size() && rest_[i] != '"') {
            if (rest_[i] == '\\') {
                int byte = 0;
                // The length test comes first because the escape's characters are read by
                // position. from_chars must stop right after the second digit; \x5g stops one
                // short and is refused.
                if (i + 3 >= rest_.size() || rest_[i + 1] != 'x' ||
                    std::from_chars(rest_.data() + i + 2, rest_.data() + i + 4, byte, 16).ptr !=
                        rest_.data() + i + 4) {
                    return "a backslash must start \\xNN with two hex digits";
                }
                text += static_cast<char>(byte);
                i += 4;
            } else {
                text += rest_[i++];
            }
        }
        if (i >= rest_.size()) return "a text is missing its closing quote";
        rest_.remove_prefix(i + 1);
        return {};
    }

private:
    void skipblanks() {
        while (!rest_.empty() && rest_[0] == ' ') rest_.remove_prefix(1);
    }
    std::string_view rest_;
};

// Takes the LineReader method as a pointer, so one loop serves numbers and texts. The loop ends
// because each successful read consumes something: readint refuses an empty word and readtext
// takes both quotes.
template <typename T, typename ReadOne>
std::string readall(LineReader& reader, std::vector<T>& values, ReadOne readone) {
    values.clear();
    while (!reader.atend()) {
        T v{};
        if (auto err = (reader.*readone)(v); !err.empty()) return err;
        values.push_back(std::move(v));
    }
    return {};
}

}  // namespace

// The names and order of these lines must match kNames in parseblock, which expects each name at
// its position.
std::string formatblock(const HandoverBlock& b) {
    std::string out(kFirstLine);
    out += '\n';
    out += "tonefreq " + std::to_string(b.tonefreq) + "\n";
    out += "tonedur " + std::to_string(b.tonedur) + "\n";
    out += "spareint " + std::to_string(b.spareint) + "\n";
    out += "framechars ";
    appendtext(out, b.framechars);
    out += '\n';
    appendints(out, "fgcolor", b.fgcolor);
    appendints(out, "bgcolor", b.bgcolor);
    appendtexts(out, "pstring", b.pstring);
    appendtexts(out, "fname", b.fname);
    appendtexts(out, "sparearr", b.sparearr);
    return out;
}

namespace {

constexpr std::string_view kValueNames[] = {"tonefreq", "tonedur", "spareint", "framechars", "fgcolor",
                                            "bgcolor",  "pstring", "fname",    "sparearr"};
constexpr size_t kValues = std::size(kValueNames);

// The lines of the file form, each without its line end (LF or CR LF).
std::vector<std::string_view> blocklines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    }
    return lines;
}

// Reads value v (0-8) from its line, the file's line `lineno`, into `b`;
// gives what is wrong with it, or nothing.
std::optional<BlockError> readvalue(std::string_view line, size_t v, int lineno, HandoverBlock& b) {
    std::string_view name = line.substr(0, line.find(' '));
    if (name != kValueNames[v]) {
        return BlockError{lineno, "value " + std::to_string(v + 1) + " must be " + std::string(kValueNames[v]) +
                                      ", found " + quoted(name)};
    }
    LineReader reader(line.substr(name.size()));
    std::string err;
    switch (v) {
        case 0: err = reader.readint(b.tonefreq); break;
        case 1: err = reader.readint(b.tonedur); break;
        case 2: err = reader.readint(b.spareint); break;
        case 3: err = reader.readtext(b.framechars); break;
        case 4: err = readall(reader, b.fgcolor, &LineReader::readint); break;
        case 5: err = readall(reader, b.bgcolor, &LineReader::readint); break;
        case 6: err = readall(reader, b.pstring, &LineReader::readtext); break;
        case 7: err = readall(reader, b.fname, &LineReader::readtext); break;
        case 8: err = readall(reader, b.sparearr, &LineReader::readtext); break;
    }
    if (err.empty() && v < 4 && !reader.atend()) err = "only one value belongs on this line";
    if (!err.empty()) return BlockError{lineno, std::string(kValueNames[v]) + ": " + err};
    return std::nullopt;
}

// A block that is not empty must hold every element the program indexes.
std::optional<BlockError> missingelements(const HandoverBlock& b) {
    auto tooshort = [](std::string_view what, size_t have, std::string_view need) {
        return BlockError{0, std::string(what) + " has " + std::to_string(have) + " elements; the program needs " +
                                 std::string(need)};
    };
    if (b.framechars.size() < kFrameChars) {
        return BlockError{5, "framechars must hold 8 characters, it has " + std::to_string(b.framechars.size())};
    }
    if (b.fgcolor.size() <= kColourPairs) return tooshort("fgcolor", b.fgcolor.size(), "indices 0 to 11");
    if (b.bgcolor.size() <= kColourPairs) return tooshort("bgcolor", b.bgcolor.size(), "indices 0 to 11");
    if (b.pstring.size() < kPstrings) return tooshort("pstring", b.pstring.size(), "indices 0 to 5");
    if (b.pstring[0].size() < 4) {
        return BlockError{8, "pstring element 0 must hold at least 4 bytes, it has " +
                                 std::to_string(b.pstring[0].size())};
    }
    if (b.fname.size() < kFnames) return tooshort("fname", b.fname.size(), "indices 0 to 15");
    return std::nullopt;
}

}  // namespace

std::variant<HandoverBlock, BlockError> parseblock(std::string_view text) {
    const std::vector<std::string_view> lines = blocklines(text);
    if (lines.empty() || lines[0] != kFirstLine) {
        return BlockError{1, "the file does not start with \"" + std::string(kFirstLine) + "\""};
    }
    if (lines.size() < 1 + kValues) {
        return BlockError{0, "the block has " + std::to_string(lines.size() - 1) + " values, it needs all " +
                                 std::to_string(kValues)};
    }
    for (size_t i = 1 + kValues; i < lines.size(); ++i) {
        if (!lines[i].empty()) return BlockError{static_cast<int>(i + 1), "unexpected text after the last value"};
    }
    HandoverBlock b;
    for (size_t v = 0; v < kValues; ++v) {
        if (auto error = readvalue(lines[v + 1], v, static_cast<int>(v + 2), b)) return *error;
    }
    // An empty block needs nothing more.
    if (b.tonefreq == 0) return b;
    if (auto error = missingelements(b)) return *error;
    return b;
}

BlockFile readblockfile(platform::FileSystem& files, const std::string& path) {
    BlockFile file;
    const auto opened = files.openinput(path);
    if (opened->absent()) return file;
    const std::optional<std::string> text = platform::readrest(*opened);
    file.status = BlockFile::Status::kFailed;
    if (!text) {
        file.problem = "cannot read the hand-over block " + path + ": " + opened->problem();
        return file;
    }
    auto parsed = parseblock(*text);
    if (auto* err = std::get_if<BlockError>(&parsed)) {
        const std::string where = err->line > 0 ? " at line " + std::to_string(err->line) : "";
        file.problem = "the hand-over block " + path + " is damaged" + where + ": " + err->message;
        return file;
    }
    file.status = BlockFile::Status::kRead;
    file.block = std::get<HandoverBlock>(std::move(parsed));
    return file;
}

bool writeblockfile(const std::string& path, const HandoverBlock& block) {
    return platform::writefileatomically(path, formatblock(block));
}

}  // namespace ttafel
