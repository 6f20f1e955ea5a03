#include "matching/tafel_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "surnames/interest_levels.h"
#include "surnames/soundex.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ttafel::matching {

namespace {

// Columns of a data line, from 0: the code, a blank, the earliest year and its
// flag, the latest year and its flag, then the surname and places.
constexpr std::size_t kCodeLength = 4;
constexpr std::size_t kEarliestColumn = 5;
constexpr std::size_t kEarlyFlagColumn = 9;
constexpr std::size_t kLatestColumn = 10;
constexpr std::size_t kLateFlagColumn = 14;
constexpr std::size_t kSurnameColumn = 15;
constexpr std::size_t kYearLength = 4;
constexpr std::string_view kUnknownYears[] = {"????", "0000"};
// Header line types in the format's order; Z counts the data lines, W dates the file.
constexpr std::string_view kHeaderTypes = "NATSBCDFRZW";

constexpr char kEndOfFileMark = 0x1A;  // Ctrl+Z, the DOS end-of-file mark

// Bytes the line splitter stops at.
constexpr std::array<bool, 256> kStopBytes = [] {
    std::array<bool, 256> stops{};
    stops['\r'] = stops['\n'] = stops['\0'] = stops[static_cast<unsigned char>(kEndOfFileMark)] = true;
    return stops;
}();

// Control bytes, DEL and bytes above 127: what a line of plain text lacks.
bool isunusual(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b >= 0x7F;
}

// Where the first unusual byte from `from` on is, or the end: sixteen bytes
// at a time where the processor has SSE2, else eight.
std::size_t firstunusual(std::string_view bytes, std::size_t from) {
    std::size_t i = from;
#if defined(__SSE2__)
    for (; i + sizeof(__m128i) <= bytes.size(); i += sizeof(__m128i)) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i));
        // As signed bytes, those above 127 are below 0x20 too.
        const __m128i unusual =
            _mm_or_si128(_mm_cmplt_epi8(b, _mm_set1_epi8(0x20)), _mm_cmpeq_epi8(b, _mm_set1_epi8(0x7F)));
        if (const auto lanes = static_cast<unsigned>(_mm_movemask_epi8(unusual)))
            return i + static_cast<std::size_t>(std::countr_zero(lanes));
    }
#else
    // Any unusual byte sets the top bit of its lane (and may set those of the
    // lanes after it, never of those before).
    constexpr std::uint64_t kLanes = 0x0101010101010101;
    constexpr std::uint64_t kTops = 0x8080808080808080;
    for (std::uint64_t w; i + sizeof w <= bytes.size(); i += sizeof w) {
        std::memcpy(&w, bytes.data() + i, sizeof w);
        const std::uint64_t tops = (w | (w - 0x20 * kLanes) | ((w ^ 0x7F * kLanes) - kLanes)) & kTops;
        if (tops == 0) continue;
        if constexpr (std::endian::native == std::endian::little) return i + std::countr_zero(tops) / 8;
        break;
    }
#endif
    while (i < bytes.size() && !isunusual(bytes[i])) ++i;
    return i;
}

bool islowerletter(char c) { return c >= 'a' && c <= 'z'; }
// Setting bit 5 turns capitals into small letters and nothing else into one.
bool isletter(char c) { return islowerletter(static_cast<char>(c | 0x20)); }
bool isdigit(char c) { return c >= '0' && c <= '9'; }

// The number that four digits at `d` write, or -1 if they are not four
// digits; four bytes at a time, as every data line has two years.
int fourdigits(const char* d) {
    std::uint32_t w;
    std::memcpy(&w, d, sizeof w);
    // A digit has 3 in its high half, and keeps it when 6 is added to it.
    constexpr std::uint32_t kHighHalves = 0xF0F0F0F0, kThrees = 0x30303030;
    if ((w & kHighHalves) != kThrees || ((w + 0x06060606) & kHighHalves) != kThrees) return -1;
    if constexpr (std::endian::native == std::endian::little) {
        // The first digit is in the lowest byte: pairs of digits into two bytes, then the pairs.
        const std::uint32_t digits = w & 0x0F0F0F0F;
        const std::uint32_t pairs = (digits * 10 + (digits >> 8)) & 0x00FF00FF;
        return static_cast<int>((pairs & 0xFF) * 100 + (pairs >> 16));
    } else {
        return (d[0] - '0') * 1000 + (d[1] - '0') * 100 + (d[2] - '0') * 10 + (d[3] - '0');
    }
}

char upper(char c) { return islowerletter(c) ? static_cast<char>(c - 'a' + 'A') : c; }

bool isblank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isblank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isblank(text.back())) text.remove_suffix(1);
    return text;
}

bool headerlike(std::string_view raw) {
    return isletter(raw[0]) && (raw.size() == 1 || raw[1] == ' ');
}

inline bool datalike(std::string_view raw) {
    return raw.size() > kCodeLength && isletter(raw[0]) && isdigit(raw[1]) && isdigit(raw[2]) &&
           isdigit(raw[3]) && raw[kCodeLength] == ' ';
}

bool hashighbytes(std::string_view raw) {
    return std::any_of(raw.begin(), raw.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

std::string quoted(std::string_view text) {
    std::string out(1, '\'');
    out.append(text).push_back('\'');
    return out;
}

std::string hexbyte(unsigned char b) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", b);
    return text;
}

}  // namespace

std::string_view severityname(Severity severity) {
    switch (severity) {
        case Severity::Note: return "note";
        case Severity::Warning: return "warning";
        case Severity::Error: return "error";
    }
    return "";
}

TafelReader::TafelReader(DataSink sink, LineFilter wanted, Findings findings)
    : sink_(std::move(sink)), wanted_(std::move(wanted)), findings_(findings == Findings::Kept) {}

inline void TafelReader::readline(std::string_view raw) {
    while (!raw.empty() && isblank(raw.back())) raw.remove_suffix(1);
    if (raw.empty()) {
        find(line_, Severity::Warning, "blank line");
        return;
    }
    nonblank_ = true;
    if (!plain_) readunusual(raw);
    if (headerlike(raw)) {
        readheader(raw);
    } else if (section_ != Section::Header || datalike(raw)) {
        readdata(raw);
    } else {
        find(line_, Severity::Warning, "neither a header line nor a data line; ignored");
    }
}

inline void TafelReader::endline(LineEnd end) {
    if (!leadingcr_) {
        leadingcr_ = true;
        // A file that starts with a lone CR, as DOS programs (ours too) write them.
        if (line_ == 0 && text_.empty() && end == LineEnd::Cr) {
            find(1, Severity::Note, "a carriage return before the first line");
            return;
        }
    }
    ++line_;
    if (end != lineends_ && end != LineEnd::None) {
        if (lineends_ == LineEnd::None) {
            lineends_ = end;
        } else if (!mixedends_) {
            mixedends_ = true;
            find(line_, Severity::Note, "line ends differ from those of the lines before");
        }
    }
    readline(text_);
    text_ = {};
    plain_ = false;
    pending_.clear();
}

void TafelReader::feed(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size() && !refused()) {
        if (endmark_) {
            afterend_ = afterend_ || bytes.find_first_not_of("\x1a\r\n", i) != std::string_view::npos;
            return;
        }
        // Whether a CR ends a line in CR LF or alone shows in the byte after it.
        const auto crend = [&] {
            const bool crlf = bytes[i] == '\n';
            i += crlf ? 1 : 0;
            return crlf ? LineEnd::CrLf : LineEnd::Cr;
        };
        LineEnd end = LineEnd::None;
        if (crseen_) {
            // The line before a CR that ended the last piece waits in pending_.
            crseen_ = false;
            text_ = pending_;
            plain_ = false;
            end = crend();
        } else {
            // Every stop byte is unusual: on a line of plain text the first unusual byte ends it.
            const std::size_t unusual = firstunusual(bytes, i);
            std::size_t stop = unusual;
            while (stop < bytes.size() && !kStopBytes[static_cast<unsigned char>(bytes[stop])]) ++stop;
            if (pending_.size() + (stop - i) > kLongestLine) {
                refuse(line_ + 1, "line longer than " + std::to_string(kLongestLine) +
                                      " bytes; not a Tiny Tafel");
                return;
            }
            // A line that lies wholly in these bytes is read where it is.
            if (pending_.empty() && stop < bytes.size()) {
                text_ = bytes.substr(i, stop - i);
                plain_ = unusual == stop;
            } else {
                pending_.append(bytes.substr(i, stop - i));
                text_ = pending_;
                plain_ = false;
            }
            if (stop == bytes.size()) return;
            const char c = bytes[stop];
            i = stop + 1;
            if (c == '\n') {
                end = LineEnd::Lf;
            } else if (c == '\r' && i == bytes.size()) {
                // Whether a LF follows shows in the next piece.
                if (pending_.empty()) pending_.assign(text_);
                crseen_ = true;
                return;
            } else if (c == '\r') {
                end = crend();
            } else if (c == '\0') {
                refuse(line_ + 1, "binary data (a NUL byte); not a Tiny Tafel");
                return;
            } else {
                endmark_ = true;
                if (text_.empty()) continue;
            }
        }
        endline(end);
    }
}

void TafelReader::decode(std::string_view raw, std::string& out) const {
    // What is decoded is a part of the line being read.
    if (!plain_ && hashighbytes(raw)) {
        out = toutf8(raw, summary_.charset);
    } else {
        // Cleared and appended to rather than assigned: raw never overlaps
        // out, and assign's care for that is paid on every line given.
        out.clear();
        out.append(raw);
    }
}

std::string TafelReader::decode(std::string_view raw) const {
    std::string out;
    decode(raw, out);
    return out;
}

void TafelReader::readunusual(std::string_view raw) {
    // One branch-free pass for any control byte, any byte above 127.
    const auto iscontrol = [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b < 0x20 || b == 0x7F;
    };
    bool control = false;
    unsigned char highbits = 0;
    for (const char c : raw) {
        control |= iscontrol(c);
        highbits |= static_cast<unsigned char>(c);
    }
    if (control) {
        const char first = *std::find_if(raw.begin(), raw.end(), iscontrol);
        find(line_, Severity::Warning, "control character " + hexbyte(static_cast<unsigned char>(first)));
    }
    if (!charsetknown_ && highbits >= 0x80) {
        charsetknown_ = true;
        summary_.charset = guesscharset(raw);
        find(line_, Severity::Note, "text read as " + std::string(charsetname(summary_.charset)));
    }
}

void TafelReader::readheader(std::string_view raw) {
    const char type = upper(raw[0]);
    if (kHeaderTypes.find(type) == std::string_view::npos) {
        find(line_, Severity::Warning, "unknown line type " + quoted(raw.substr(0, 1)) + "; ignored");
        return;
    }
    recognised_ = true;
    if (islowerletter(raw[0]))
        find(line_, Severity::Warning, "lower-case line type " + quoted(raw.substr(0, 1)));
    const std::string_view value = raw.size() > 2 ? trimmed(raw.substr(2)) : std::string_view{};
    switch (type) {
        case 'Z': {
            if (zline_ > 0) {
                find(line_, Severity::Warning, "a second Z line; ignored");
                return;
            }
            zline_ = line_;
            section_ = Section::Data;
            std::size_t digits = 0;
            while (digits < value.size() && digits < 9 && isdigit(value[digits])) ++digits;
            if (digits == 0) {
                find(line_, Severity::Warning, "the Z line has no count of data lines");
            } else {
                zcount_ = std::stol(std::string(value.substr(0, digits)));
            }
            return;
        }
        case 'W':
            section_ = Section::Closed;
            if (headersink_) headersink_(type, decode(value));
            return;
        default:
            if (section_ != Section::Header)
                find(line_, Severity::Warning, quoted(raw.substr(0, 1)) + " line after the Z line");
            if (type == 'N' && !seenN_) summary_.name = decode(value);
            seenN_ = seenN_ || type == 'N';
            seenT_ = seenT_ || type == 'T';
            if (headersink_) headersink_(type, decode(value));
    }
}

inline int TafelReader::readyear(std::string_view raw, std::size_t column) {
    // Four digits, as nearly every year is written.
    if (column + kYearLength <= raw.size()) {
        if (const int year = fourdigits(raw.data() + column); year > 0) return year;
    }
    return readotheryear(raw, column);
}

int TafelReader::readotheryear(std::string_view raw, std::size_t column) {
    char field[kYearLength];
    bool blank = true, digits = true;
    int year = 0;
    for (std::size_t k = 0; k < kYearLength; ++k) {
        field[k] = column + k < raw.size() ? raw[column + k] : ' ';
        blank = blank && field[k] == ' ';
        digits = digits && isdigit(field[k]);
        year = year * 10 + (field[k] - '0');
    }
    const std::string_view text(field, kYearLength);
    if (blank) return 0;
    if (digits && year > 0) return year;
    for (const std::string_view unknown : kUnknownYears) {
        if (text == unknown) {
            find(line_, Severity::Note, "year " + quoted(text) + " read as unknown");
            return 0;
        }
    }
    if (digits) return year;
    find(line_, Severity::Error,
         "year " + quoted(decode(text)) + " in columns " + std::to_string(column + 1) + "-" +
             std::to_string(column + kYearLength) + " is not four digits; read as unknown");
    return 0;
}

int TafelReader::readflag(std::string_view raw, std::size_t column) {
    if (column >= raw.size()) return 0;
    const auto level = surnames::interestchars.find(raw[column]);
    if (level != std::string_view::npos) return static_cast<int>(level);
    find(line_, Severity::Error,
         "interest flag " + quoted(decode(raw.substr(column, 1))) + " in column " +
             std::to_string(column + 1) + " is not blank, '.', ':' or '*'; read as blank");
    return 0;
}

void TafelReader::readdata(std::string_view raw) {
    if (section_ == Section::Data) ++datalinesafterz_;
    if (!datalike(raw)) {
        find(line_, Severity::Error,
             "no Soundex code (a letter, three digits and a blank) in columns 1-5; line ignored");
        return;
    }
    recognised_ = true;
    if (islowerletter(raw[0]))
        find(line_, Severity::Warning, "lower-case Soundex letter " + quoted(raw.substr(0, 1)));
    const char code[kCodeLength] = {upper(raw[0]), raw[1], raw[2], raw[3]};
    const LineKey key{std::string_view(code, kCodeLength), readyear(raw, kEarliestColumn),
                      readyear(raw, kLatestColumn)};
    if (wanted_.wants(key)) {
        readfields(raw, key);
    } else {
        ++summary_.datalines;
    }
}

void TafelReader::readfields(std::string_view raw, const LineKey& key) {
    // One record is filled for every line given, so that its texts keep their room.
    DataLine& d = record_;
    d.line = line_;
    d.code = key.code;
    d.earliest = key.earliest;
    d.latest = key.latest;
    d.earlylevel = readflag(raw, kEarlyFlagColumn);
    d.latelevel = readflag(raw, kLateFlagColumn);
    // The surname, then "\" and the earliest place, then "/" and the latest.
    const std::string_view rest = raw.size() > kSurnameColumn ? raw.substr(kSurnameColumn) : "";
    const auto surnameend = static_cast<std::size_t>(
        std::find_if(rest.begin(), rest.end(), [](char c) { return c == '\\' || c == '/'; }) - rest.begin());
    const std::string_view surname = trimmed(rest.substr(0, surnameend));
    if (surname.empty()) {
        find(line_, Severity::Error, "no surname from column 16 on; line ignored");
        return;
    }
    std::string_view places = rest.substr(surnameend);
    std::string_view earlyplace, lateplace;
    if (!places.empty() && places[0] == '\\') {
        const auto slash = std::min(places.find('/'), places.size());
        earlyplace = trimmed(places.substr(1, slash - 1));
        places.remove_prefix(slash);
    }
    if (!places.empty()) lateplace = trimmed(places.substr(1));
    decode(earlyplace, d.earlyplace);
    decode(lateplace, d.lateplace);
    decode(surname, d.surname);
    decode(raw, d.text);

    if (findings_) {
        // Codes are matched as written; a code that this program would not give
        // the surname is shown, since other programs code some names otherwise.
        const bool cp437bytes = summary_.charset == Charset::Ascii || summary_.charset == Charset::Cp437;
        int lost = 0;  // a letter the code page lacks ends the code as any non-letter does
        const std::string here = cp437bytes ? surnames::surnamesoundex(surname)
                                            : surnames::surnamesoundex(platform::tocp437(d.surname, Charset::Utf8, lost));
        if (here != surnames::kNoLetterCode && here != d.code)
            find(line_, Severity::Note,
                 "Soundex code " + d.code + " is written; this program codes " + d.surname + " as " + here);
        if (d.earliest > 0 && d.latest > 0 && d.earliest > d.latest)
            find(line_, Severity::Warning,
                 "earliest year " + std::to_string(d.earliest) + " is after the latest year " +
                     std::to_string(d.latest));
        if (!d.dated())
            find(line_, Severity::Note, "no years: matched by Soundex code alone only with --undated");
    }
    ++summary_.datalines;
    sink_(std::move(d));  // the sink may take the texts or leave them
}

void TafelReader::find(int line, Severity severity, std::string message) {
    if (!findings_ && !refused()) return;
    switch (severity) {
        case Severity::Note: ++summary_.notes; break;
        case Severity::Warning: ++summary_.warnings; break;
        case Severity::Error: ++summary_.errors; break;
    }
    if (summary_.findings.size() < kMostFindings) {
        summary_.findings.push_back({line, severity, std::move(message)});
    } else {
        ++summary_.unshown;
    }
}

// Not a Tiny Tafel: one finding says why, whatever was found before it.
void TafelReader::refuse(int line, std::string message) {
    const Charset charset = summary_.charset;
    summary_ = TafelSummary{};
    summary_.charset = charset;
    summary_.refused = true;  // first: a refusal is kept as a finding in any case
    find(line, Severity::Error, std::move(message));
    pending_.clear();
}

void TafelReader::finish() {
    if (refused()) return;
    text_ = pending_;
    plain_ = false;
    if (crseen_) {
        crseen_ = false;
        endline(LineEnd::Cr);
    }
    if (!text_.empty()) endline(LineEnd::None);
    if (!nonblank_) {
        refuse(0, "empty file; not a Tiny Tafel");
        return;
    }
    if (!recognised_) {
        refuse(0, "no header or data lines; not a Tiny Tafel");
        return;
    }
    if (afterend_) find(0, Severity::Note, "text after the end-of-file mark (Ctrl+Z) is ignored");
    if (lineends_ == LineEnd::Lf) find(0, Severity::Note, "lines end in LF only");
    if (lineends_ == LineEnd::Cr) find(0, Severity::Note, "lines end in CR only");
    if (!seenN_) find(0, Severity::Warning, "no N line (the submitter's name)");
    if (!seenT_) find(0, Severity::Warning, "no T line (the telephone number)");
    if (zline_ == 0) {
        find(0, Severity::Warning, "no Z line (the count of data lines)");
    } else if (zcount_ && *zcount_ != datalinesafterz_) {
        find(zline_, Severity::Warning,
             "the Z line counts " + std::to_string(*zcount_) + " data lines, but " +
                 std::to_string(datalinesafterz_) + " follow");
    }
    if (summary_.datalines == 0) find(0, Severity::Error, "no data lines that matching can use");
}

}  // namespace ttafel::matching
