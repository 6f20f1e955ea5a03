#include "gedcom/lines.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "gedcom/charset.h"
#include "platform/utf8.h"

namespace ttafel::gedcom {

namespace {

constexpr const char* kNotGedcom = "not a GEDCOM file: the first line is not \"0 HEAD\"";

bool blankchar(char c) { return c == ' ' || c == '\t'; }
bool digitchar(char c) { return c >= '0' && c <= '9'; }
// The characters a tag is made of, by byte.
constexpr auto kTagChars = [] {
    std::array<bool, 256> chars{};
    for (int c = 0; c < 256; ++c)
        chars[static_cast<std::size_t>(c)] =
            (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    return chars;
}();
bool istagchar(char c) { return kTagChars[static_cast<unsigned char>(c)]; }

}  // namespace

struct LineParts {
    int level = 0;  // -1 when the level number is too long to be one
    std::string_view xref, tag, value;
    bool smalltag = false;  // the tag has small letters, to be made capitals
    char aftertag = 0;      // what stands after the tag when it is no blank
};

namespace {

// What can be wrong with a line.
enum class LineFault {
    None,
    LongLevel,
    NothingAfterLevel,
    NoBlankAfterLevel,
    UnclosedXref,
    NothingAfterXref,
    NoTag,
    AfterTag,  // neither a blank nor the end of the line
};

std::string faulttext(LineFault fault, const LineParts& parts) {
    switch (fault) {
        case LineFault::None: break;
        case LineFault::LongLevel: return "level number too long";
        case LineFault::NothingAfterLevel: return "no tag after the level number";
        case LineFault::NoBlankAfterLevel: return "no blank after the level number";
        case LineFault::UnclosedXref: return "unclosed cross-reference";
        case LineFault::NothingAfterXref: return "no tag after the cross-reference";
        case LineFault::NoTag: return "no tag";
        case LineFault::AfterTag: return "tag followed by '" + std::string(1, parts.aftertag) + "'";
    }
    return "";
}

// Splits one line (leading blanks removed, starting with a digit) into its parts.
LineFault parseline(std::string_view s, LineParts& out) {
    std::size_t i = 0;
    int level = 0;
    while (i < s.size() && digitchar(s[i])) {
        if (i >= 4) {
            out.level = -1;  // unknown: nothing after it is taken for its sub-lines
            return LineFault::LongLevel;
        }
        level = level * 10 + (s[i] - '0');
        ++i;
    }
    out.level = level;
    if (i == s.size()) return LineFault::NothingAfterLevel;
    if (!blankchar(s[i])) return LineFault::NoBlankAfterLevel;
    while (i < s.size() && blankchar(s[i])) ++i;
    if (i < s.size() && s[i] == '@') {
        std::size_t close = s.find('@', i + 1);
        if (close == std::string_view::npos || close == i + 1) return LineFault::UnclosedXref;
        out.xref = s.substr(i + 1, close - i - 1);
        i = close + 1;
        if (i == s.size() || !blankchar(s[i])) return LineFault::NothingAfterXref;
        while (i < s.size() && blankchar(s[i])) ++i;
    }
    std::size_t tagstart = i;
    for (; i < s.size() && istagchar(s[i]); ++i)
        if (s[i] >= 'a' && s[i] <= 'z') out.smalltag = true;
    if (i == tagstart) return LineFault::NoTag;
    out.tag = s.substr(tagstart, i - tagstart);
    if (i < s.size()) {
        if (!blankchar(s[i])) {
            out.aftertag = s[i];
            return LineFault::AfterTag;
        }
        out.value = s.substr(i + 1);
    }
    return LineFault::None;
}

char asciicapital(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Whether the tag, in any case, is the one given in capitals.
bool sametag(std::string_view tag, std::string_view capitals) {
    if (tag.size() != capitals.size()) return false;
    for (std::size_t i = 0; i < tag.size(); ++i)
        if (asciicapital(tag[i]) != capitals[i]) return false;
    return true;
}

constexpr char kEndOfFilePadding = '\x1A';  // DOS pads the last block of a text file with it

// The most a piece is let grow to while its end is looked for.
constexpr std::size_t kMostPieceSize = 4 * kMaxLineLength;
// The bytes read at a time while pieces are cut: a piece's worth, about.
constexpr std::size_t kPieceReadSize = 1 << 16;

// The physical lines that end in the text: CR LF is one line end, a lone CR
// or LF another.
int countlines(std::string_view s) {
    std::size_t lf = 0, cr = 0, crlf = 0, i = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time, compared with the bytes one further along for
    // the LFs that follow a CR. Each byte counter holds up to 255 blocks.
    const __m128i lfs = _mm_set1_epi8('\n'), crs = _mm_set1_epi8('\r'), zero = _mm_setzero_si128();
    const auto sum = [&](__m128i counts) {
        const __m128i sums = _mm_sad_epu8(counts, zero);
        return static_cast<std::size_t>(_mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4));
    };
    while (i + 17 <= s.size()) {
        __m128i lfcount = zero, crcount = zero, crlfcount = zero;
        for (int blocks = 0; blocks < 255 && i + 17 <= s.size(); ++blocks, i += 16) {
            const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i + 1));
            const __m128i islf = _mm_cmpeq_epi8(here, lfs), iscr = _mm_cmpeq_epi8(here, crs);
            lfcount = _mm_sub_epi8(lfcount, islf);  // a match is -1
            crcount = _mm_sub_epi8(crcount, iscr);
            crlfcount = _mm_sub_epi8(crlfcount, _mm_and_si128(iscr, _mm_cmpeq_epi8(next, lfs)));
        }
        lf += sum(lfcount);
        cr += sum(crcount);
        crlf += sum(crlfcount);
    }
#endif
    for (; i < s.size(); ++i) {
        if (s[i] == '\n') ++lf;
        if (s[i] == '\r') {
            ++cr;
            if (i + 1 < s.size() && s[i + 1] == '\n') ++crlf;
        }
    }
    return static_cast<int>(lf + cr - crlf);
}

}  // namespace

void GedcomReader::decode(std::string_view bytes) {
    if (encoding_ == Encoding::Bytes) {
        buffer_ += bytes;
        return;
    }
    // UTF-16 units into UTF-8; an unpaired surrogate becomes U+FFFD, which
    // the code page conversion counts as lost.
    for (char ch : bytes) {
        auto b = static_cast<std::uint8_t>(ch);
        if (oddbyte_ < 0) {
            oddbyte_ = b;
            continue;
        }
        char32_t unit = encoding_ == Encoding::Utf16be ? (oddbyte_ << 8 | b) : (b << 8 | oddbyte_);
        oddbyte_ = -1;
        if (highsurrogate_ != 0) {
            char32_t high = highsurrogate_;
            highsurrogate_ = 0;
            if (unit >= 0xDC00 && unit <= 0xDFFF) {
                platform::appendutf8(buffer_, 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00));
                continue;
            }
            platform::appendutf8(buffer_, 0xFFFD);
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            highsurrogate_ = unit;
        } else {
            platform::appendutf8(buffer_, unit >= 0xDC00 && unit <= 0xDFFF ? 0xFFFD : unit);
        }
    }
}

// Reads the next bytes of the stream into the buffer: once they are known to
// be the characters themselves, straight into it.
void GedcomReader::fill(std::size_t size) {
    const bool direct = started_ && encoding_ == Encoding::Bytes;
    std::string& into = direct ? buffer_ : raw_;
    const std::size_t at = direct ? buffer_.size() : 0;
    into.resize(at + size);
    in_->read(into.data() + at, static_cast<std::streamsize>(size));
    into.resize(at + static_cast<std::size_t>(in_->gcount()));
    const std::string_view bytes = std::string_view(into).substr(at);
    if (onbytes_ && !bytes.empty()) onbytes_(bytes);
    if (in_->bad()) reading_.fatal = kUnreadable;
    if (!*in_) endoffile_ = true;
    if (direct) return;
    if (!started_) {
        // The first bytes tell the encoding: a byte order mark, or the "0" of
        // "0 HEAD" in UTF-16.
        start_ += bytes;
        if (start_.size() < 3 && !endoffile_) return;
        std::string_view head = start_;
        started_ = true;
        if (head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF")) {
            encoding_ = head[0] == '\xFE' ? Encoding::Utf16be : Encoding::Utf16le;
            byteordermark_ = true;
            head.remove_prefix(2);
        } else if (head.starts_with(std::string_view("0\0", 2))) {
            encoding_ = Encoding::Utf16le;
        } else if (head.starts_with(std::string_view("\0" "0", 2))) {
            encoding_ = Encoding::Utf16be;
        } else if (head.starts_with("\xEF\xBB\xBF")) {
            byteordermark_ = true;
            head.remove_prefix(3);
        }
        decode(head);
        std::string().swap(start_);
        if (encoding_ == Encoding::Bytes) std::string().swap(raw_);
    } else {
        decode(bytes);
    }
    if (endoffile_ && highsurrogate_ != 0) {
        platform::appendutf8(buffer_, 0xFFFD);
        highsurrogate_ = 0;
    }
}

std::size_t GedcomReader::nextbyte(char byte, NextByte& next, std::size_t from) const {
    if (!next.known || next.at < from) {
        const auto* found = static_cast<const char*>(std::memchr(buffer_.data() + from, byte, buffer_.size() - from));
        next.at = found ? static_cast<std::size_t>(found - buffer_.data()) : buffer_.size();
        next.known = true;
    }
    return next.at;
}

// Each of the two is looked for once and its place kept until the lines pass
// it: a file of LF (or of lone CR) line ends is searched once for the other
// byte, not at every line.
std::size_t GedcomReader::lineend(std::size_t from) {
    if (from >= buffer_.size()) return buffer_.size();
    return std::min(nextbyte('\n', nextlf_, from), nextbyte('\r', nextcr_, from));
}

// The next physical line, numbered as an editor numbers them: CR LF is one
// line end, a lone CR or LF another. A line longer than kMaxLineLength is
// read past without being kept and given as empty, with `toolong` set.
// False at the end of the file, or when it cannot be read.
bool GedcomReader::physicalline(std::string_view& line, bool& toolong) {
    toolong = false;
    std::size_t from = pos_;  // where the line end is looked for
    for (;;) {
        const std::size_t end = lineend(from);
        const bool found = end < buffer_.size();
        // A CR as the last byte read may be followed by an LF still to be read.
        if (found && (buffer_[end] == '\n' || end + 1 < buffer_.size() || endoffile_)) {
            if (end - pos_ > kMaxLineLength) toolong = true;
            ++number_;
            line = toolong ? std::string_view() : std::string_view(buffer_).substr(pos_, end - pos_);
            linestart_ = pos_;
            pos_ = end + 1;
            if (buffer_[end] == '\r' && pos_ < buffer_.size() && buffer_[pos_] == '\n') ++pos_;
            return true;
        }
        if (!found && endoffile_) {
            std::string_view rest = std::string_view(buffer_).substr(pos_);
            while (!rest.empty() && rest.back() == kEndOfFilePadding) rest.remove_suffix(1);
            linestart_ = pos_;
            pos_ = buffer_.size();
            if (rest.empty() && !toolong) return false;
            if (rest.size() > kMaxLineLength) toolong = true;
            ++number_;
            line = toolong ? std::string_view() : rest;
            return true;
        }
        // Read on, keeping the line so far; past the limit, none of it is kept.
        if (buffer_.size() - pos_ > kMaxLineLength) toolong = true;
        const bool crlast = found;  // a CR is the last byte read
        const std::size_t cut = !toolong ? pos_ : crlast ? end : buffer_.size();
        buffer_.erase(0, cut);
        from = crlast ? end - cut : buffer_.size();
        pos_ = 0;
        nextlf_.known = nextcr_.known = false;  // the places have moved
        fill();
        if (!reading_.fatal.empty()) return false;
    }
}

GedcomReader::GedcomReader(GedcomPiece piece, bool stoponmalformed)
    : stoponmalformed_(stoponmalformed),
      started_(true),
      endoffile_(true),
      buffer_(std::move(piece.bytes)),
      number_(piece.linesbefore),
      anyline_(true) {}

bool GedcomReader::putbackrecord() {
    if (done_ || used_ != 1) return false;
    // The record being read is its first line alone, the line read last.
    pos_ = linestart_;
    --number_;
    used_ = 0;
    texts_.clear();
    open_.clear();
    valueline_ = -1;
    skipbelow_ = -1;
    nextlf_.known = nextcr_.known = false;
    return true;
}

PieceCut GedcomReader::nextpiece(GedcomPiece& piece, std::size_t size) {
    if (done_) return PieceCut::End;
    nextlf_.known = nextcr_.known = false;
    // A piece ends before a well-formed level-0 line that follows a line end
    // and is short enough to be read. A line too long is read past, and the
    // lines after it go on the record before; a malformed one with
    // `stoponmalformed` ends the reading without the record before.
    std::size_t cut = pos_;
    for (std::size_t look = pos_ + std::max<std::size_t>(size, 1) - 1;;) {  // where the next line end is looked for
        const std::size_t end = lineend(look);
        if (end + 2 < buffer_.size()) {
            const std::size_t start = end + 1;
            if (buffer_[start] != '0' || !blankchar(buffer_[start + 1])) {
                look = start;
                continue;
            }
            const std::size_t startend = lineend(start + 2);
            if (startend < buffer_.size()) {
                LineParts parts;
                if (startend - start <= kMaxLineLength &&
                    parseline(std::string_view(buffer_).substr(start, startend - start), parts) == LineFault::None) {
                    cut = start;
                    break;
                }
                look = startend;
                continue;
            }
        }
        // What follows is still to be read.
        if (endoffile_) {
            cut = buffer_.size();
            break;
        }
        if (buffer_.size() - pos_ > kMostPieceSize) {
            nextlf_.known = nextcr_.known = false;  // looked for past where the lines go on
            return PieceCut::Rest;
        }
        // The bytes cut before go first.
        look = std::max(look, end) - pos_;
        buffer_.erase(0, pos_);
        pos_ = 0;
        fill(kPieceReadSize);
        nextlf_.known = nextcr_.known = false;  // the places have moved, or were not yet read
        if (!reading_.fatal.empty()) break;
    }
    if (cut == pos_) {
        done_ = true;
        return PieceCut::End;
    }
    piece.bytes.assign(buffer_, pos_, cut - pos_);
    piece.linesbefore = number_;
    number_ += countlines(piece.bytes);
    pos_ = cut;
    return PieceCut::Piece;
}

void GedcomReader::closeto(int level) {
    while (static_cast<int>(open_.size()) > level) {
        current_[static_cast<std::size_t>(open_.back())].end = static_cast<int>(used_);
        open_.pop_back();
    }
}

void GedcomReader::skip(std::string text) {
    reading_.skipped.push_back({number_, std::move(text)});
    ++reading_.skippedlines;
    if (stoponmalformed_) reading_.stopped = true;
}

bool GedcomReader::nextrecord(std::vector<GedcomLine>& record) {
    std::string_view raw;
    bool toolong = false;
    while (!done_) {
        if (!physicalline(raw, toolong)) {
            done_ = true;
            if (!reading_.fatal.empty()) return endreading(record);
            if (!anyline_) return endreading(record, "the file is empty");
            return handover(record);
        }
        switch (takeline(raw, toolong, record)) {
            case LineTaken::Within: break;
            case LineTaken::Ending: return true;
            case LineTaken::Trailer:
                reading_.complete = true;
                done_ = true;
                return handover(record);
            case LineTaken::NotGedcom: return endreading(record, kNotGedcom);
            case LineTaken::Stopped: return endreading(record);
        }
    }
    record.clear();
    return false;
}

GedcomReader::LineTaken GedcomReader::takeline(std::string_view raw, bool toolong, std::vector<GedcomLine>& record) {
    if (toolong) {
        if (!anyline_) return LineTaken::NotGedcom;
        // Its level is unknown: nothing after it is taken for its sub-lines.
        return skipmalformed("longer than " + std::to_string(kMaxLineLength) + " bytes", -1);
    }
    std::size_t start = 0;
    while (start < raw.size() && blankchar(raw[start])) ++start;
    const std::string_view text = raw.substr(start);
    if (text.empty()) return LineTaken::Within;
    if (!digitchar(text[0])) return joinline(raw);

    LineParts parsed;
    const LineFault fault = parseline(text, parsed);
    if (!anyline_ && (fault != LineFault::None || parsed.level != 0 || !sametag(parsed.tag, "HEAD")))
        return LineTaken::NotGedcom;
    if (skipbelow_ >= 0 && parsed.level > skipbelow_) {
        ++reading_.skippedlines;  // a sub-line of a line left out
        return LineTaken::Within;
    }
    // A malformed line goes with its sub-lines, which have lost their place.
    if (fault != LineFault::None) return skipmalformed(faulttext(fault, parsed), parsed.level);
    skipbelow_ = -1;
    const int deepest = static_cast<int>(open_.size());  // the level a new line may have at most
    if (parsed.level > deepest) {
        return skipmalformed("level " + std::to_string(parsed.level) + " after a line of level " +
                                 std::to_string(deepest - 1),
                             parsed.level);
    }
    // Most tags are written in capitals, and compare as they stand.
    const auto istag = [&](std::string_view capitals) {
        return parsed.smalltag ? sametag(parsed.tag, capitals) : parsed.tag == capitals;
    };
    if ((istag("CONT") || istag("CONC")) && valueline_ >= 0 &&
        parsed.level == current_[static_cast<std::size_t>(valueline_)].level + 1) {
        if (istag("CONT")) extendvalue("\n");
        extendvalue(parsed.value);
        return LineTaken::Within;
    }
    if (parsed.level == 0 && istag("TRLR")) return LineTaken::Trailer;
    // A level-0 line starts the next record: the one read so far is complete.
    const bool ending = parsed.level == 0 && used_ > 0;
    if (ending) handover(record);
    addline(text, parsed);
    return ending ? LineTaken::Ending : LineTaken::Within;
}

GedcomReader::LineTaken GedcomReader::skipmalformed(std::string why, int level) {
    skip(std::move(why));
    skipbelow_ = level;
    valueline_ = -1;
    return reading_.stopped ? LineTaken::Stopped : LineTaken::Within;
}

// A line break inside a value, as some programs write: the text belongs to
// the value before it.
GedcomReader::LineTaken GedcomReader::joinline(std::string_view raw) {
    if (valueline_ < 0) {
        if (!anyline_) return LineTaken::NotGedcom;
        skip("text without a level number");
        return reading_.stopped ? LineTaken::Stopped : LineTaken::Within;
    }
    extendvalue("\n");
    extendvalue(raw);
    reading_.joined.push_back({number_, "text without a level number joined to line " +
                                            std::to_string(current_[static_cast<std::size_t>(valueline_)].number)});
    return LineTaken::Within;
}

void GedcomReader::addline(std::string_view text, const LineParts& parsed) {
    closeto(parsed.level);
    anyline_ = true;
    GedcomLine& line = used_ < current_.size() ? current_[used_] : current_.emplace_back();
    LineTexts& texts = used_ < spans_.size() ? spans_[used_] : spans_.emplace_back();
    ++used_;
    line.number = number_;
    line.level = parsed.level;
    // The line is kept whole, in one copy: its value comes last, so that
    // continuation lines extend it.
    const Span kept = keeptext(text);
    const auto within = [&](std::string_view part, std::size_t whenempty) {
        const std::size_t at = part.empty() ? whenempty : static_cast<std::size_t>(part.data() - text.data());
        return Span{kept.at + at, part.size()};
    };
    texts.xref = within(parsed.xref, 0);
    texts.tag = within(parsed.tag, 0);
    texts.value = within(parsed.value, text.size());
    if (parsed.smalltag)
        for (char& c : std::span(texts_).subspan(texts.tag.at, texts.tag.size)) c = asciicapital(c);
    valueline_ = static_cast<int>(used_) - 1;
    open_.push_back(valueline_);
}

GedcomReader::Span GedcomReader::keeptext(std::string_view text) {
    const Span span{texts_.size(), text.size()};
    texts_.insert(texts_.end(), text.begin(), text.end());
    return span;
}

// More of the value of the last line kept, which is the last text kept.
void GedcomReader::extendvalue(std::string_view more) {
    Span& value = spans_[static_cast<std::size_t>(valueline_)].value;
    texts_.insert(texts_.end(), more.begin(), more.end());
    value.size = texts_.size() - value.at;
}

// The record read so far goes to the caller, with its texts, which stay
// where they are until the next call; the caller's vector comes back to be
// filled again.
bool GedcomReader::handover(std::vector<GedcomLine>& record) {
    closeto(0);
    current_.resize(used_);
    record.swap(current_);
    handedtexts_.swap(texts_);
    texts_.clear();
    const std::string_view texts = recordtexts();
    for (std::size_t i = 0; i < used_; ++i) {
        const LineTexts& t = spans_[i];
        record[i].xref = texts.substr(t.xref.at, t.xref.size);
        record[i].tag = texts.substr(t.tag.at, t.tag.size);
        record[i].value = texts.substr(t.value.at, t.value.size);
    }
    used_ = 0;
    return !record.empty();
}

bool GedcomReader::endreading(std::vector<GedcomLine>& record, std::string fatal) {
    if (!fatal.empty()) reading_.fatal = std::move(fatal);
    done_ = true;
    record.clear();
    current_.clear();
    used_ = 0;
    return false;
}

void GedcomReading::append(GedcomReading&& later) {
    skipped.insert(skipped.end(), std::make_move_iterator(later.skipped.begin()),
                   std::make_move_iterator(later.skipped.end()));
    joined.insert(joined.end(), std::make_move_iterator(later.joined.begin()), std::make_move_iterator(later.joined.end()));
    skippedlines += later.skippedlines;
    complete = complete || later.complete;
    stopped = stopped || later.stopped;
    if (fatal.empty()) fatal = std::move(later.fatal);
}

bool isascii(std::string_view text) {
    std::size_t i = 0;
    for (std::uint64_t eight; i + 8 <= text.size(); i += 8) {  // eight bytes at a time
        std::memcpy(&eight, text.data() + i, 8);
        if (eight & 0x8080808080808080ull) return false;
    }
    for (; i < text.size(); ++i)
        if (static_cast<std::uint8_t>(text[i]) >= 0x80) return false;
    return true;
}

std::string asciicapitals(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = asciicapital(c);
    return out;
}

std::uint64_t textprefix(std::string_view s) {
    std::uint64_t prefix = 0;
    for (std::size_t i = 0; i < 8; ++i)
        prefix = prefix << 8 | (i < s.size() ? static_cast<std::uint8_t>(s[i]) : 0);
    return prefix;
}

std::string_view pointerof(std::string_view value) {
    if (value.size() < 3 || value.front() != '@' || value.back() != '@' || value[1] == '#')
        return {};
    value = value.substr(1, value.size() - 2);
    if (value.find('@') != std::string_view::npos) return {};
    return value;
}

std::string textof(std::string_view value) {
    std::string made;
    return std::string(textof(value, made));
}


std::string_view textof(std::string_view value, std::string& made) {
    constexpr std::string_view kBlanks = " \t\n";
    const auto trimmed = [&](std::string_view s) {
        const std::size_t first = s.find_first_not_of(kBlanks);
        if (first == std::string_view::npos) return std::string_view();
        return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
    };
    if (value.find('@') == std::string_view::npos) return trimmed(value);  // most values: only blanks to remove
    made.clear();
    made.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '@' && i + 1 < value.size()) {
            if (value[i + 1] == '@') {
                made += '@';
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
        made += value[i];
    }
    return trimmed(made);
}

}  // namespace ttafel::gedcom
