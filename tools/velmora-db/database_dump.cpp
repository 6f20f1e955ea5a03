/*
 * Turns the bytes of the suite's files into readable text. detectkind guesses the kind from the
 * leading bytes or a setup tag, and dumpfile passes the bytes to the function for that kind. Those
 * functions read through Records, where bytes past the end count as 0, so a cut or damaged file
 * still gives a dump. Counts from the headers are printed next to what the file really holds,
 * which makes a mismatch visible.
 */
#include "database_dump.h"

#include <set>
#include <sstream>

#include "database/record_layouts.h"
#include "description.h"
#include "platform/text.h"
#include "gedcom/writer_layout.h"

namespace ttafel::dbtool {

namespace layout = database::layout;

namespace {

// Fixed-length records over a file's bytes; bytes past the end read as 0.
class Records {
public:
    // Keeps a reference to the bytes, so they must outlive the object.
    Records(const gedcom::Bytes& bytes, int reclen) : bytes_(bytes), reclen_(reclen) {}
    int count() const { return static_cast<int>(bytes_.size()) / reclen_; }
    int partial() const { return static_cast<int>(bytes_.size()) % reclen_; }
    // Records count from 1, offsets from 0: with records of 100 bytes, record 2 offset 20 is byte
    // 120. The test r >= 1 is needed because record numbers also come from the file itself. An
    // offset beyond the record length reads on into the next record.
    int byte(std::int64_t r, int offset) const {
        std::size_t at = static_cast<std::size_t>((r - 1) * reclen_ + offset);
        return r >= 1 && at < bytes_.size() ? bytes_[at] : 0;
    }
    int int16(std::int64_t r, int offset) const {
        // Low byte first, and signed: the bytes ff ff give -1.
        return static_cast<std::int16_t>(byte(r, offset) | (byte(r, offset + 1) << 8));
    }
    std::string raw(std::int64_t r, int offset, int width) const {
        std::string s;
        // Past the end of the file this adds zero characters, which quoted shows as \x00.
        for (int i = 0; i < width; ++i) s += static_cast<char>(byte(r, offset + i));
        return s;
    }

private:
    const gedcom::Bytes& bytes_;
    int reclen_;
};

// A text in double quotes: printable code page 437 as UTF-8, other bytes as \xNN.
std::string quoted(std::string_view bytes) {
    std::string out = "\"";
    for (char c : bytes) {
        // char may be signed; without the cast a byte above 127 could be negative and give a wrong
        // index into the hex digits.
        auto b = static_cast<unsigned char>(c);
        // Quote and backslash are escaped too, so the printed text stays unambiguous. Byte 255
        // would look like a blank in code page 437.
        if (b < 32 || b == 127 || b == 255 || c == '"' || c == '\\') {
            static const char hex[] = "0123456789abcdef";
            out += "\\x";
            out += hex[b >> 4];
            out += hex[b & 15];
        } else {
            out += cp437toutf8(std::string_view(&c, 1));
        }
    }
    return out + "\"";
}

// The text without its trailing blanks, quoted.
std::string quotedtrim(std::string_view bytes) {
    // A text of blanks alone has no last character to keep and becomes "".
    std::size_t end = bytes.find_last_not_of(' ');
    return quoted(end == std::string_view::npos ? std::string_view() : bytes.substr(0, end + 1));
}

// Numbers as runs: "1-3 7 9-10".
std::string ranges(const std::vector<int>& numbers) {
    std::ostringstream out;
    // i marks the start of a run and j its end. For 1 2 3 7 the first pass moves j to the 3 and
    // prints "1-3", then i jumps to the 7, which stands alone. The numbers must be in ascending
    // order for runs to be found.
    for (std::size_t i = 0; i < numbers.size();) {
        std::size_t j = i;
        while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) ++j;
        if (i > 0) out << ' ';
        out << numbers[i];
        if (j > i) out << '-' << numbers[j];
        i = j + 1;
    }
    return out.str();
}

void trailer(std::ostream& out, const Records& recs) {
    if (recs.partial() != 0) out << "partial record: " << recs.partial() << " bytes\n";
}

// The non-zero bytes of an individual record outside the fields named above,
// as " offset=value", so that a dump shows every change to a record.
std::string otherbytes(const Records& recs, int r) {
    namespace name = layout::name;
    struct Span {
        int offset, width;
    };
    // Must match the fields dumpname prints. A field printed there but missing here would be shown
    // a second time as raw bytes.
    const Span named[] = {{name::kPlacePtr, 2}, {name::kMarrPtr, 2}, {name::kIntFlags, 1}, {name::kSex, 1},
                          {name::kYear, 2},     {name::kSurname, name::kSurnameLength},
                          {gedcom::writerlayout::kGiven, gedcom::writerlayout::kGivenLength}};
    std::string out;
    for (int offset = 0; offset < name::kRecordLength; ++offset) {
        bool isnamed = false;
        for (const Span& s : named) isnamed = isnamed || (offset >= s.offset && offset < s.offset + s.width);
        int b = recs.byte(r, offset);
        if (isnamed || b == 0) continue;
        out += ' ';
        out += std::to_string(offset);
        out += '=';
        out += std::to_string(b);
    }
    return out;
}

std::string dumpname(const gedcom::Bytes& bytes) {
    namespace name = layout::name;
    Records recs(bytes, name::kRecordLength);
    std::ostringstream out;
    out << "NAME file: " << recs.count() << " records\n";
    out << "header: signature " << quoted(recs.raw(1, name::kSignature, 1)) << " indivcount "
        << recs.int16(1, name::kIndivCount) << " stamp " << quoted(recs.raw(1, name::kStamp, layout::kStampLength))
        << "\n";
    // Record 1 is the header, so individual n is in record n + 1.
    for (int r = 2; r <= recs.count(); ++r) {
        // Dumped whole and in parts: 6 gives ail (6 >> 2) & 3 = 1 and dil 6 & 3 = 2. Bits outside
        // the parts still show in the whole number.
        int flags = recs.byte(r, name::kIntFlags);
        out << "indiv " << r - 1 << ": surname " << quotedtrim(recs.raw(r, name::kSurname, name::kSurnameLength))
            << " given " << quotedtrim(recs.raw(r, gedcom::writerlayout::kGiven, gedcom::writerlayout::kGivenLength)) << " sex "
            << quoted(recs.raw(r, name::kSex, 1)) << " year " << recs.int16(r, name::kYear) << " intflags "
            << flags << " (ail " << ((flags >> 2) & 3) << " dil " << (flags & 3)
            << ((flags & name::kKeepOwnSurname) ? " keep" : "") << ") placeptr "
            << recs.int16(r, name::kPlacePtr) << " marrptr " << recs.int16(r, name::kMarrPtr) << "\n";
        std::string other = otherbytes(recs, r);
        if (!other.empty()) out << "  other bytes:" << other << "\n";
    }
    trailer(out, recs);
    return out.str();
}

std::string dumpmisc(const gedcom::Bytes& bytes) {
    namespace misc = layout::misc;
    Records recs(bytes, misc::kRecordLength);
    std::ostringstream out;
    out << "MISC file: " << recs.count() << " records\n";
    out << "header: signature " << quoted(recs.raw(1, misc::kSignature, 1)) << " stamp "
        << quoted(recs.raw(1, misc::kStamp, layout::kStampLength)) << "\n";
    for (int r = 2; r <= recs.count(); ++r) {
        out << "pointer " << r - 1 << ": ";
        int kind = recs.byte(r, gedcom::writerlayout::kMiscKind);
        // Both readings are prepared because a record of an unknown kind is printed as a marriage
        // and as a place, leaving the choice to the reader.
        std::string marriage = "marriage spouse1 " + std::to_string(recs.int16(r, misc::kSpouse1)) + " spouse2 " +
                               std::to_string(recs.int16(r, misc::kSpouse2));
        std::string place = "place " + quotedtrim(recs.raw(r, misc::kPlaceText, misc::kPlaceLength));
        if (kind == gedcom::writerlayout::kMarriageKind) {
            out << marriage << "\n";
        } else if (kind == gedcom::writerlayout::kPlaceKind) {
            out << place << "\n";
        } else {
            out << "record of kind " << kind << ", as " << marriage << ", as " << place << "\n";
        }
    }
    trailer(out, recs);
    return out.str();
}

std::string dumpindex(const gedcom::Bytes& bytes) {
    namespace index = layout::index;
    // With records of one byte, record 1 plus an offset is simply a position in the file, which
    // suits a header of variable length.
    Records recs(bytes, 1);
    std::ostringstream out;
    int hdrbyte = recs.byte(1, index::kHdrByte);
    // The header's length shares its byte with the married-names flag: 146 is 128 for the flag
    // plus a length of 18.
    int length = hdrbyte & index::kLengthMask;
    int entries = recs.int16(1, index::kEntryCount);
    out << "INDEX file: " << bytes.size() << " bytes\n";
    out << "header: signature " << quoted(recs.raw(1, index::kSignature, 1)) << " hdrbyte " << hdrbyte
        << " (length " << length << ((hdrbyte & index::kMarriedFlag) ? ", married names" : "") << ") stamp "
        << quoted(recs.raw(1, index::kStamp, layout::kStampLength)) << " entrycount " << entries << "\n";
    out << "sortkeys:";
    // A sort key is the second byte of a two-byte word. The loop ends at the header's end or the
    // file's end, whichever comes first.
    for (int word = index::kSortKeys; word + 1 < std::min<int>(length, static_cast<int>(bytes.size())); word += 2) {
        out << ' ' << recs.byte(1, word + 1);
    }
    out << "\n";
    // Counted from the file size and not from the header: 26 bytes with a header of 18 hold (26 -
    // 18) / 2 = 4 entries. A file shorter than its header can give a negative number; the loop
    // then does nothing and the line below it prints 0.
    int held = (static_cast<int>(bytes.size()) - length) / 2;
    for (int j = 1; j <= held; ++j) {
        out << "entry " << j << ": " << recs.int16(1, length + 2 * (j - 1)) << "\n";
    }
    if (held != entries) out << "entries held: " << std::max(held, 0) << "\n";
    return out.str();
}

std::string dumpselect(const gedcom::Bytes& bytes) {
    namespace sel = layout::select;
    Records recs(bytes, sel::kRecordLength);
    std::ostringstream out;
    int extra = recs.byte(1, sel::kExtraHdr);
    int covered = recs.int16(1, sel::kSelIndivCount);
    out << "SELECT work file: " << recs.count() << " records\n";
    out << "header: signature " << quoted(recs.raw(1, layout::work::kSignature, 1)) << " type "
        << recs.byte(1, layout::work::kType) << " stamp "
        << quoted(recs.raw(1, layout::work::kStamp, layout::kStampLength)) << " extrahdr " << extra
        << " selindivcount " << covered << " selcount " << recs.int16(1, sel::kSelCount) << "\n";
    std::vector<int> selected;
    std::ostringstream odd;
    int held = 0;
    for (int i = 1; i <= covered; ++i) {
        // The flags start in record 2, after any extra header records. With extra 0, individual 1
        // is at offset 0 of record 2, and individual kBytesPerRecord + 1 is the first in record 3.
        int r = extra + 2 + (i - 1) / sel::kBytesPerRecord;
        // The header may claim more individuals than the file holds; held keeps the last one
        // really read, and the difference is reported below.
        if (r > recs.count()) break;
        held = i;
        int b = recs.byte(r, (i - 1) % sel::kBytesPerRecord);
        if (b != 0) selected.push_back(i);
        // Any non-zero byte selects, so values above 1 are listed separately to keep them from
        // being lost in the ranges.
        if (b > 1) odd << "byte " << i << ": " << b << "\n";
    }
    out << "selected: " << ranges(selected) << "\n" << odd.str();
    if (held < covered) out << "selection bytes held: " << held << "\n";
    trailer(out, recs);
    return out.str();
}

std::string dumprel(const gedcom::Bytes& bytes) {
    namespace rel = layout::rel;
    Records recs(bytes, rel::kRecordLength);
    std::ostringstream out;
    // The number of the last list, not a count: lists are numbered from 0, so 1 means two lists.
    int lastlist = recs.int16(2, rel::kLastList);
    out << "REL work file: " << recs.count() << " records\n";
    out << "header: signature " << quoted(recs.raw(1, layout::work::kSignature, 1)) << " type "
        << recs.byte(1, layout::work::kType) << " stamp "
        << quoted(recs.raw(1, layout::work::kStamp, layout::kStampLength)) << " lastlist " << lastlist << "\n";
    for (int i = 0; i <= lastlist; ++i) {
        std::vector<int> entries;
        std::vector<int> blocks;
        std::set<int> seen;
        std::string fault;
        // List i finds its first block in record i + 3, and each block names the next; 0 or a
        // negative number ends the chain. A list without blocks starts with 0 and is printed
        // empty.
        for (int b = recs.int16(i + 3, rel::kFirstBlock); b > 0; b = recs.int16(b, rel::kNextBlock)) {
            // insert fails on a block already visited. Without this test a chain that leads back
            // to itself would never end.
            if (!seen.insert(b).second) {
                fault = " (the chain loops back to block " + std::to_string(b) + ")";
                break;
            }
            if (b > recs.count()) {
                fault = " (block " + std::to_string(b) + " is past the end)";
                break;
            }
            blocks.push_back(b);
            int count = recs.int16(b, rel::kBlockCount);
            // The entries are the records right after the block's own: block 5 with count 2 takes
            // records 6 and 7. The second condition stops a wrong count at the end of the file.
            for (int k = 1; k <= count && b + k <= recs.count(); ++k) entries.push_back(recs.int16(b + k, rel::kRelIndiv));
        }
        out << "list " << i << ":";
        for (int n : entries) out << ' ' << n;
        out << " (blocks";
        for (int b : blocks) out << ' ' << b;
        // The fault comes after the entries and blocks gathered before it, so the sound part of a
        // damaged chain still shows.
        out << ")" << fault << "\n";
    }
    trailer(out, recs);
    return out.str();
}

std::string dumpsetup(const gedcom::Bytes& bytes) {
    namespace setup = layout::setup;
    Records recs(bytes, setup::kRecordLength);
    std::ostringstream out;
    out << "printer setup table: " << recs.count() << " records\n";
    // The first two records are not setups, so setup 1 is in record 3.
    for (int r = 3; r <= recs.count(); ++r) {
        out << "setup " << r - 2 << ": ";
        if (recs.raw(r, setup::kTag, setup::kTagLength) != "PRINT") {
            out << "not initialised\n";
            continue;
        }
        out << "printer " << recs.byte(r, setup::kPrinterByte) << " width " << recs.byte(r, setup::kWidth)
            << " length " << recs.byte(r, setup::kLength) << " control";
        for (const setup::Slot& slot : setup::kControlStrings) {
            // Not trimmed, so the bytes that fill up a control string are visible.
            out << ' ' << quoted(recs.raw(r, slot.offset, slot.length));
        }
        out << "\n";
    }
    trailer(out, recs);
    return out.str();
}

// A setup table is not recognised by a first letter like the other kinds, so one initialised setup
// has to identify it. A table without the tag in any setup stays Unknown and is dumped as one only
// if the kind is forced.
bool hassetuptag(const gedcom::Bytes& bytes) {
    Records recs(bytes, layout::setup::kRecordLength);
    for (int r = 3; r <= recs.count(); ++r) {
        if (recs.raw(r, layout::setup::kTag, layout::setup::kTagLength) == "PRINT") return true;
    }
    return false;
}

}  // namespace

FileKind detectkind(const gedcom::Bytes& bytes) {
    // Must come first, as the switch reads the first byte.
    if (bytes.empty()) return FileKind::Unknown;
    switch (bytes[0]) {
        case 'N': return FileKind::Name;
        case 'M': return FileKind::Misc;
        case 'X': return FileKind::Index;
        case 'W':
            // Both work files begin with W; the type in the second byte tells them apart. The size
            // is tested before that byte is read.
            if (bytes.size() > 1 && bytes[1] == layout::select::kType) return FileKind::Select;
            if (bytes.size() > 1 && bytes[1] == layout::rel::kType) return FileKind::Rel;
            return FileKind::Unknown;
        default: return hassetuptag(bytes) ? FileKind::Setup : FileKind::Unknown;
    }
}

// Names must match exactly, in small letters. Unknown tells the caller that the name is not valid.
FileKind kindnamed(std::string_view name) {
    if (name == "name") return FileKind::Name;
    if (name == "misc") return FileKind::Misc;
    if (name == "index") return FileKind::Index;
    if (name == "select") return FileKind::Select;
    if (name == "rel") return FileKind::Rel;
    if (name == "setup") return FileKind::Setup;
    return FileKind::Unknown;
}

// The kind is taken as given, not checked against the bytes, so a forced kind shows a file read
// with that layout even if its signature differs.
std::string dumpfile(const gedcom::Bytes& bytes, FileKind kind) {
    switch (kind) {
        case FileKind::Name: return dumpname(bytes);
        case FileKind::Misc: return dumpmisc(bytes);
        case FileKind::Index: return dumpindex(bytes);
        case FileKind::Select: return dumpselect(bytes);
        case FileKind::Rel: return dumprel(bytes);
        case FileKind::Setup: return dumpsetup(bytes);
        case FileKind::Unknown: break;
    }
    return "not a file of the suite: " + std::to_string(bytes.size()) + " bytes\n";
}

}  // namespace ttafel::dbtool
