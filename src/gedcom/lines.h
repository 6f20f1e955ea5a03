#pragma once
// The lines of a GEDCOM file, read as bytes: level, cross-reference, tag and
// value, with continuation lines folded into the value they continue.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ttafel::gedcom {

// Its texts are those of the reader, valid until the next record is read.
struct GedcomLine {
    int number = 0;          // line number in the file, from 1
    int level = 0;
    std::string_view xref;   // the line's own cross-reference, without its @ signs
    std::string_view tag;    // in capitals
    std::string_view value;  // raw bytes; CONT adds a line break, CONC nothing
    int end = 0;        // index just past this line's subtree: its children start at
                        // the next index, and each child's `end` is where the next one starts

    // Compared as views, lengths first: most tags differ in length.
    bool is(std::string_view name) const { return tag == name; }
};

// Calls f(child, index) for each child of lines[i], in order.
template <class F>
void eachchild(const std::vector<GedcomLine>& lines, int i, F f) {
    for (int c = i + 1; c < lines[i].end; c = lines[c].end) f(lines[c], c);
}

// The first child of lines[i] with the tag, or -1.
// Inline, so that the tag is a constant, which compares without a call.
inline int childwith(const std::vector<GedcomLine>& lines, int i, std::string_view tag) {
    for (int c = i + 1; c < lines[i].end; c = lines[c].end)
        if (lines[c].is(tag)) return c;
    return -1;
}

// Something the reader noticed, with the line it is about.
struct GedcomProblem {
    int line = 0;
    std::string text;
};

// What the reader met besides the lines.
struct GedcomReading {
    std::vector<GedcomProblem> skipped;   // malformed lines that were left out
    std::vector<GedcomProblem> joined;    // text without a level, joined to the value before it
    int skippedlines = 0;                 // lines left out, sub-lines of a malformed line included
    bool complete = false;                // the TRLR line was reached
    bool stopped = false;                 // a malformed line stopped the reading (the last of `skipped`)
    std::string fatal;                    // not a GEDCOM file at all, or it cannot be read

    // What a later part of the same file's reading met, after this.
    void append(GedcomReading&& later);
};

// Why the reading stopped when the stream failed.
inline constexpr std::string_view kUnreadable = "the file cannot be read";

// How the file's bytes hold its characters: one byte (or a UTF-8 sequence)
// each, or UTF-16, which the reader turns into UTF-8.
enum class Encoding { Bytes, Utf16le, Utf16be };

// The longest line the reader takes, in bytes without its line end. A longer
// line is a malformed line; so memory stays bounded whatever the file holds.
inline constexpr std::size_t kMaxLineLength = 1 << 20;
// The reader takes the stream's bytes in blocks of this size.
inline constexpr std::size_t kReadBlockSize = 1 << 14;

// Whole records cut from a file where a well-formed level-0 line begins. Read
// on their own, their lines are read as in the whole file: nothing before a
// level-0 line changes how it and the lines after it are read.
struct GedcomPiece {
    std::string bytes;
    int linesbefore = 0;  // the file's lines before its first
};

// What GedcomReader::nextpiece found.
enum class PieceCut {
    Piece,  // a piece was cut
    Rest,   // no level-0 line within reach: the rest is to be read record by record
    End,    // nothing is left, or the file cannot be read
};

// One line split into its parts, as bytes (the reader's).
struct LineParts;

// Whether every byte of the text is below 128.
bool isascii(std::string_view text);

// Reads a GEDCOM file record by record from a stream, in blocks, so that no
// more than a record is held at a time. A byte order mark is removed and UTF-16 turned
// into UTF-8 as the bytes are read, so the lines can be read as bytes
// whatever the charset. A malformed line is recorded in `skipped` and left
// out with its sub-lines, or, with `stoponmalformed`, ends the reading.
// Nothing after the TRLR line is read.
class GedcomReader {
public:
    // Given each block of the stream's bytes as it is read, before any decoding.
    using ByteObserver = std::function<void(std::string_view bytes)>;

    GedcomReader(std::istream& in, bool stoponmalformed, ByteObserver onbytes = {})
        : in_(&in), stoponmalformed_(stoponmalformed), onbytes_(std::move(onbytes)) {}
    // Reads the records of a piece, its lines numbered as in the file.
    GedcomReader(GedcomPiece piece, bool stoponmalformed);
    // The next record: a level-0 line and its sub-lines, each line's `end`
    // counting within the record; their texts stay valid until the next
    // call. False when there is none left: the TRLR line or the end of the
    // file was reached, a malformed line stopped the reading, or the file is
    // not GEDCOM (`reading().fatal`).
    bool nextrecord(std::vector<GedcomLine>& record);
    // The texts of the record last given, which its lines are views of.
    std::string_view recordtexts() const { return {handedtexts_.data(), handedtexts_.size()}; }
    // Gives the caller those texts, in exchange for `texts`: the record's
    // lines then stay valid for as long as the caller keeps them.
    void taketexts(std::vector<char>& texts) { handedtexts_.swap(texts); }
    // Puts back the level-0 line that nextrecord read to know the record
    // before it complete, so that the reader stands where a record begins and
    // the rest can be cut into pieces. False when no record follows.
    bool putbackrecord();
    // From where a record begins: the records of the next `size` bytes or a
    // little more, up to the next level-0 line, as a piece. After Rest the
    // reader still stands where a record begins.
    PieceCut nextpiece(GedcomPiece& piece, std::size_t size);
    const GedcomReading& reading() const { return reading_; }
    // What the reader met so far, which it then forgets.
    GedcomReading takereading() { return std::exchange(reading_, {}); }
    Encoding encoding() const { return encoding_; }
    bool byteordermark() const { return byteordermark_; }  // of UTF-8 or UTF-16

private:
    // Where a byte stands next in the buffer, at or after where it was last
    // looked for; the buffer's size when it is not there.
    struct NextByte {
        std::size_t at = 0;
        bool known = false;
    };
    // Where each text of a line of the record being read stands in `texts_`.
    struct Span {
        std::size_t at = 0, size = 0;
    };
    struct LineTexts {
        Span xref, tag, value;
    };
    std::size_t nextbyte(char byte, NextByte& next, std::size_t from) const;
    // The first CR or LF of the buffer at or after `from`; the buffer's size
    // when there is none.
    std::size_t lineend(std::size_t from);
    bool physicalline(std::string_view& line, bool& toolong);
    void fill(std::size_t size = kReadBlockSize);
    void decode(std::string_view bytes);

    // What a physical line did to the record being read.
    enum class LineTaken {
        Within,     // it was added to the record, or to a value, or left out
        Ending,     // it began the next record: the one before was handed over
        Trailer,    // the TRLR line
        NotGedcom,  // the first line is not "0 HEAD"
        Stopped,    // it was malformed, and malformed lines stop the reading
    };
    LineTaken takeline(std::string_view raw, bool toolong, std::vector<GedcomLine>& record);
    // Leaves out a malformed line of the level (-1 unknown) and its sub-lines.
    LineTaken skipmalformed(std::string why, int level);
    // Text without a level number.
    LineTaken joinline(std::string_view raw);
    // A well-formed line, `text` without its leading blanks.
    void addline(std::string_view text, const LineParts& parsed);
    void closeto(int level);
    void skip(std::string text);
    // A text of the line being read, kept with the record's others.
    Span keeptext(std::string_view text);
    void extendvalue(std::string_view more);
    // Hands the record read so far to the caller; false when it has no lines.
    bool handover(std::vector<GedcomLine>& record);
    // No records after this: false, the reading's `fatal` set when one is given.
    bool endreading(std::vector<GedcomLine>& record, std::string fatal = {});

    std::istream* in_ = nullptr;  // none for a piece
    bool stoponmalformed_;
    ByteObserver onbytes_;
    GedcomReading reading_;
    Encoding encoding_ = Encoding::Bytes;
    bool byteordermark_ = false;
    bool started_ = false;     // the encoding is known
    bool endoffile_ = false;   // the stream has no more bytes
    bool done_ = false;        // no more records
    std::string start_;        // the first bytes, until the encoding is known
    std::string raw_;          // a block of UTF-16 bytes (or the first block) before decoding
    int oddbyte_ = -1;         // the first byte of a UTF-16 unit whose second is still to come
    char32_t highsurrogate_ = 0;
    std::string buffer_;       // decoded bytes; the next line starts at `pos_`
    std::size_t pos_ = 0;
    std::size_t linestart_ = 0;  // of the physical line read last
    NextByte nextlf_, nextcr_;
    int number_ = 0;           // physical lines so far
    bool anyline_ = false;     // a line was accepted
    std::vector<GedcomLine> current_;  // the record being read, in its first `used_` lines
    std::size_t used_ = 0;
    std::vector<LineTexts> spans_;  // of current_'s lines
    // Vectors, which keep their bytes where they are when swapped.
    std::vector<char> texts_;        // the texts of the record being read, one after another
    std::vector<char> handedtexts_;  // those of the record handed over last
    std::vector<int> open_;    // indices in `current_` of the lines whose subtrees are still open
    int valueline_ = -1;       // the line that CONT and CONC lines continue: the last one kept
    int skipbelow_ = -1;       // while >= 0: lines deeper than this level belong to a skipped line
};

// The cross-reference a pointer value names ("@I1@" -> "I1"), or "" when the
// value is not a pointer.
std::string_view pointerof(std::string_view value);

// The text with the letters a-z in capitals: tags, keywords and month names
// compare without regard to case.
std::string asciicapitals(std::string_view s);

// The first eight bytes of a text as a number, the bytes past its end taken
// as 0: two texts whose prefixes differ are in the order of their prefixes,
// so that a sort compares most pairs without a look at their bytes.
std::uint64_t textprefix(std::string_view s);

// A text value as written: "@@" stands for "@", a calendar or other "@#...@"
// escape is left out, and blanks at both ends are removed.
std::string textof(std::string_view value);
// The same as a view: of the value itself when it holds no "@", else of the
// text made in `made`.
std::string_view textof(std::string_view value, std::string& made);

}  // namespace ttafel::gedcom
