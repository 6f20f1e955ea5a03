/*
 * Turns a fixture's lists into the bytes of three database files and points a test program at
 * them. Each image is built in memory, header first, with records at offsets computed from their
 * numbers; the images are saved, and then the program's file names and selection are set. All
 * three carry the same stamp. The helpers that place text and numbers check no offsets, so an
 * image gets its full size before they are used.
 */
#include "name_fixture.h"

#include <algorithm>
#include <cstdint>
#include <fstream>

#include "database/record_layouts.h"
#include "platform/text.h"

namespace ttafel::testing {

namespace {

namespace layout = database::layout;
using Bytes = std::vector<std::uint8_t>;

const std::uint8_t kStamp[layout::kStampLength] = {'T', 'E', 'S', 'T', 'D', 'B'};

void puttext(Bytes& bytes, std::size_t at, const std::string& text, std::size_t width) {
    const std::string padded = fitted(text, width);
    std::copy(padded.begin(), padded.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

// The value is narrowed to 16 bits, so fixture numbers must lie between -32768 and 32767.
void putint(Bytes& bytes, std::size_t at, int value) {
    putint16(bytes.data() + at, static_cast<std::int16_t>(value));
}

void putstamp(Bytes& bytes, std::size_t at) {
    std::copy_n(kStamp, layout::kStampLength, bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

// The stream is a temporary, so the file is flushed and closed by the end of the statement.
void save(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

void NameFixture::write(TestProgram& tp) const {
    namespace name = layout::name;
    namespace misc = layout::misc;
    namespace idx = layout::index;
    const int count = static_cast<int>(people.size());

    // One record more than there are people: record 0 is the header, so individual n starts at
    // kRecordLength * n. Bytes not set below stay blanks, not zeros.
    Bytes names(static_cast<std::size_t>(name::kRecordLength * (count + 1)), ' ');
    names[name::kSignature] = 'N';
    putint(names, name::kIndivCount, count);
    putstamp(names, name::kStamp);
    for (int n = 1; n <= count; ++n) {
        const FixturePerson& p = people[static_cast<std::size_t>(n - 1)];
        const std::size_t at = static_cast<std::size_t>(name::kRecordLength * n);
        putint(names, at + name::kPlacePtr, 0);
        putint(names, at + name::kMarrPtr, p.marrptr);
        names[at + name::kIntFlags] = static_cast<std::uint8_t>(p.intflags);
        names[at + name::kSex] = static_cast<std::uint8_t>(p.sex);
        putint(names, at + name::kYear, p.year);
        puttext(names, at + name::kSurname, p.surname, name::kSurnameLength);
    }

    Bytes miscs(static_cast<std::size_t>(misc::kRecordLength * (marriages.size() + 1)), 0);
    miscs[misc::kSignature] = 'M';
    putstamp(miscs, misc::kStamp);
    for (std::size_t k = 1; k <= marriages.size(); ++k) {
        const std::size_t at = misc::kRecordLength * k;
        putint(miscs, at + misc::kSpouse1, marriages[k - 1].spouse1);
        putint(miscs, at + misc::kSpouse2, marriages[k - 1].spouse2);
    }

    // Working on a copy leaves the const fixture unchanged. Given entries are written unchecked,
    // so a test can list 0 or a number past the last individual.
    std::vector<int> entries = index;
    if (entries.empty()) {
        for (int n = 1; n <= count; ++n) entries.push_back(n);
    }
    constexpr int kHeaderLength = idx::kMinHeaderLength + 2;  // one sort key
    Bytes indexbytes(kHeaderLength + idx::kEntryLength * entries.size(), 0);
    indexbytes[idx::kSignature] = 'X';
    // One byte holds both the header length and the married flag, so the length must not use the
    // flag's bit.
    indexbytes[idx::kHdrByte] =
        static_cast<std::uint8_t>(kHeaderLength | (marriedindex ? idx::kMarriedFlag : 0));
    putstamp(indexbytes, idx::kStamp);
    putint(indexbytes, idx::kEntryCount, static_cast<int>(entries.size()));
    indexbytes[idx::kSortKeys + 1] = static_cast<std::uint8_t>(sortfield);
    for (std::size_t j = 0; j < entries.size(); ++j) {
        putint(indexbytes, kHeaderLength + idx::kEntryLength * j, entries[j]);
    }

    save(tp.path("TEST.NAM"), names);
    save(tp.path("TEST.MSC"), miscs);
    save(tp.path("TEST.IDX"), indexbytes);
    auto& fname = tp.prog.block.fname;
    fname[fnames::kNameFile] = "TEST.NAM      ";
    fname[fnames::kMiscFile] = "TEST.MSC      ";
    fname[fnames::kIndexFile] = "TEST.IDX      ";

    auto& sel = tp.prog.sel;
    // Flags are indexed by individual number, which leaves element 0 without an individual.
    sel.selflag.assign(static_cast<std::size_t>(count + 1), 1);
    sel.selflag[0] = 0;
    sel.filecnt = count;
    sel.slctcnt = count;
}

}  // namespace ttafel::testing
