#pragma once
// Texts from files, made safe for where they go: a terminal, a CSV field or a
// JSON string.
#include <charconv>
#include <concepts>
#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

namespace ttafel::commands {

// The text as a terminal may show it: control characters in caret form (^G,
// ^[, ^?), the C1 controls as <U+0085>, bytes that are not UTF-8 as \xFF.
std::string printable(std::string_view text);

// A CSV field: quoted, with its quotes doubled, when it holds a comma, a
// quote, a line end or leading or trailing blanks.
std::string csvfield(std::string_view text);

// A JSON string with its quotes; bytes that are not UTF-8 become U+FFFD.
std::string jsonstring(std::string_view text);

// The same forms of a text, for a TextBuffer to append in place.
struct Printable {
    std::string_view text;
};
struct CsvField {
    std::string_view text;
};
struct JsonString {
    std::string_view text;
};

// Output built piece by piece as a stream builds it, without a stream's cost
// for each piece: kept in one buffer, or written to a stream in large pieces.
class TextBuffer {
public:
    TextBuffer() = default;
    explicit TextBuffer(std::ostream& out) : out_(&out) {}
    ~TextBuffer() { flush(); }
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;

    TextBuffer& operator<<(std::string_view text) {
        text_.append(text);
        return spill();
    }
    TextBuffer& operator<<(const char* text) { return *this << std::string_view(text); }
    TextBuffer& operator<<(char c) {
        text_ += c;
        return spill();
    }
    template <std::integral N>
        requires(!std::same_as<N, char> && !std::same_as<N, bool>)
    TextBuffer& operator<<(N n) {
        char digits[24];
        return *this << std::string_view(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
    }
    TextBuffer& operator<<(Printable text);
    TextBuffer& operator<<(CsvField text);
    TextBuffer& operator<<(JsonString text);

    // The text kept: all of it without a stream.
    const std::string& text() const { return text_; }
    // Writes the text kept to the stream, if there is one.
    void flush();

private:
    static constexpr std::size_t kPiece = 64 * 1024;
    TextBuffer& spill() {
        if (text_.size() >= kPiece) flush();
        return *this;
    }

    std::ostream* out_ = nullptr;
    std::string text_;
};

}  // namespace ttafel::commands
