/*
 * Appends text to a growing buffer, rewriting what a terminal, a CSV field or a JSON string cannot
 * take as it stands. The Printable and JsonString operators copy runs of plain ASCII whole and
 * decode UTF-8 only at the byte that stops a run. Pieces gather in room_, and a finished operator
 * passes them to the stream, if there is one, once 64 KiB are held. The free functions run the
 * same operators on a buffer without a stream.
 */
#include "platform/text_forms.h"

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <utility>

#include "platform/text.h"
#include "platform/utf8.h"

namespace ttafel {

namespace {

constexpr char32_t kDelete = 0x7F;
constexpr char32_t kFirstC1 = 0x80;
constexpr char32_t kLastC1 = 0x9F;

std::string hexform(const char* format, unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Bytes that make a CSV field quoted.
constexpr std::string_view kCsvQuoted = ",\"\r\n";

}  // namespace

void TextBuffer::flush() {
    // Without a stream the text must stay, since spill calls this at 64 KiB and text or take still
    // has to give all of it.
    if (!out_) return;
    out_->write(room_.data(), static_cast<std::streamsize>(used_));
    used_ = 0;
}

std::string TextBuffer::take() {
    // room_ is usually longer than the text, so it is cut to used_ before it is moved out.
    // Clearing it afterwards brings the moved-from string back in step with used_ = 0.
    room_.resize(used_);
    std::string text = std::move(room_);
    room_.clear();
    used_ = 0;
    return text;
}

void TextBuffer::reserve(std::size_t bytes) {
    // Resized, not merely reserved, because append writes within size().
    if (bytes > room_.size()) room_.resize(bytes);
}

void TextBuffer::grow(std::size_t more) {
    constexpr std::size_t kLeastRoom = 64;
    // Doubling keeps many small appends cheap, and used_ + more covers one large piece: 64 full
    // bytes and 100 more give 164.
    room_.resize(std::max({2 * room_.size(), used_ + more, kLeastRoom}));
}

// The text up to its first byte for which `special` holds, appended as it is;
// gives the rest.
template <class Special>
std::string_view TextBuffer::appenduntil(std::string_view text, Special special) {
    const auto end = static_cast<std::size_t>(std::find_if(text.begin(), text.end(), special) - text.begin());
    append(text.substr(0, end));
    return text.substr(end);
}

TextBuffer& TextBuffer::operator<<(Printable printable) {
    std::string_view text = printable.text;
    while (!(text = appenduntil(text, [](char c) { return !isprintableascii(c); })).empty()) {
        const platform::Utf8Char d = platform::decodeutf8(text);
        // Only the one undecodable byte is consumed, so decoding resumes at the next.
        if (d.length == 0) {
            append(hexform("\\x%02X", static_cast<unsigned char>(text[0])));
            text.remove_prefix(1);
            continue;
        }
        if (d.ch < 0x20 || d.ch == kDelete) {
            append('^');
            // Flipping bit 0x40 gives the caret letter: 0x07 becomes G, 0x7F becomes ?.
            append(static_cast<char>(d.ch ^ 0x40));
        } else if (d.ch >= kFirstC1 && d.ch <= kLastC1) {
            append(hexform("<U+%04X>", static_cast<unsigned>(d.ch)));
        } else {
            append(text.substr(0, d.length));
        }
        text.remove_prefix(d.length);
    }
    return spill();
}

TextBuffer& TextBuffer::operator<<(CsvField field) {
    // Escaping comes first, so quoting is decided on the escaped form: a line end is ^J by then
    // and needs no quotes. The temporary string lives until the nested call returns.
    if (field.printable) return *this << CsvField{printable(field.text)};
    const std::string_view text = field.text;
    bool quote = !text.empty() && (text.front() == ' ' || text.back() == ' ');
    // One search of the text for each byte that quotes a field, which the C
    // library makes many bytes at a time.
    for (const char c : kCsvQuoted) quote = quote || text.find(c) != std::string_view::npos;
    if (!quote) return *this << text;
    append('"');
    std::string_view rest = text;
    // Copies up to and including each quote, then adds a second one: a"b comes out as "a""b".
    for (std::size_t quote; (quote = rest.find('"')) != std::string_view::npos; rest.remove_prefix(quote + 1)) {
        append(rest.substr(0, quote + 1));
        append('"');
    }
    append(rest);
    return *this << '"';
}

TextBuffer& TextBuffer::operator<<(JsonString string) {
    std::string_view text = string.text;
    append('"');
    // Quote and backslash are printable ASCII, so they must be named here to stop the run.
    const auto special = [](char c) { return !isprintableascii(c) || c == '"' || c == '\\'; };
    while (!(text = appenduntil(text, special)).empty()) {
        const platform::Utf8Char d = platform::decodeutf8(text);
        if (d.length == 0) {
            std::string replacement;
            platform::appendutf8(replacement, 0xFFFD);
            append(replacement);
            text.remove_prefix(1);
            continue;
        }
        switch (d.ch) {
            case '"': append("\\\""); break;
            case '\\': append("\\\\"); break;
            case '\n': append("\\n"); break;
            case '\r': append("\\r"); break;
            case '\t': append("\\t"); break;
            default:
                if (d.ch < 0x20 || d.ch == kDelete || (d.ch >= kFirstC1 && d.ch <= kLastC1)) {
                    append(hexform("\\u%04x", static_cast<unsigned>(d.ch)));
                } else {
                    append(text.substr(0, d.length));
                }
        }
        text.remove_prefix(d.length);
    }
    return *this << '"';
}

std::string printable(std::string_view text) {
    // The view points into the temporary buffer, so it is copied before that buffer goes.
    return std::string((TextBuffer() << Printable{text}).text());
}

std::string csvfield(std::string_view text) {
    return std::string((TextBuffer() << CsvField{text}).text());
}

std::string jsonstring(std::string_view text) {
    return std::string((TextBuffer() << JsonString{text}).text());
}

}  // namespace ttafel
