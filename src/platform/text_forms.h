#pragma once
// Texts from files, made safe for where they go: a terminal, a CSV field or a
// JSON string.
#include <algorithm>
#include <charconv>
#include <concepts>
#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

namespace ttafel {

// The text as a terminal may show it: control characters in caret form (^G,
// ^[, ^?), the C1 controls as <U+0085>, bytes that are not UTF-8 as \xFF.
std::string printable(std::string_view text);

// A CSV field: quoted, with its quotes doubled, when it holds a comma, a
// quote, a line end or leading or trailing blanks.
std::string csvfield(std::string_view text);

// A JSON string with its quotes; bytes that are not UTF-8 become U+FFFD,
// control characters (C0, DEL and C1) \u escapes.
std::string jsonstring(std::string_view text);

// The same forms of a text, for a TextBuffer to append in place.
struct Printable {
    std::string_view text;
};
struct CsvField {
    std::string_view text;
    bool printable = false;  // for a terminal: the printable form of the text, as a field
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
        append(text);
        return spill();
    }
    TextBuffer& operator<<(const char* text) { return *this << std::string_view(text); }
    TextBuffer& operator<<(char c) {
        append(c);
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
    std::string_view text() const { return std::string_view(room_.data(), used_); }
    // The text kept, taken out without a copy; the buffer is left empty.
    std::string take();
    // Room for `bytes` bytes of text at least, made at once.
    void reserve(std::size_t bytes);
    // Writes the text kept to the stream, if there is one.
    void flush();

private:
    static constexpr std::size_t kPiece = 64 * 1024;
    TextBuffer& spill() {
        if (used_ >= kPiece) flush();
        return *this;
    }
    // Appends in place, without a string's checks and bookkeeping for each piece.
    void append(std::string_view text) {
        if (text.size() > room_.size() - used_) grow(text.size());
        std::copy(text.begin(), text.end(), room_.data() + used_);
        used_ += text.size();
    }
    void append(char c) {
        if (used_ == room_.size()) grow(1);
        room_[used_++] = c;
    }
    void grow(std::size_t more);
    template <class Special>
    std::string_view appenduntil(std::string_view text, Special special);

    std::ostream* out_ = nullptr;
    std::string room_;      // its first used_ bytes are the text kept
    std::size_t used_ = 0;
};

}  // namespace ttafel
