// The INDEX file's open routine and its entry reads over any file, after a
// good NAME file with a fuzzed number of individuals and a fuzzed answer to
// the question about an incomplete INDEX: the open succeeds exactly for a
// sound header, a failure is told on the status line, and entry j gives the
// individual number the file holds at its place.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "database/open_files.h"
#include "database/records.h"
#include "fuzz_program.h"
#include "platform/text.h"

namespace {

using namespace ttafel;
namespace index = database::layout::index;

// What the open must conclude from the header alone.
bool soundheader(std::string_view raw, int indivcount, bool yes) {
    if (raw.size() < index::kMinHeaderLength) return false;
    const int length = static_cast<unsigned char>(raw[index::kHdrByte]) & index::kLengthMask;
    if (raw.size() < static_cast<std::size_t>(length) || raw[index::kSignature] != 'X')
        return false;
    if (raw.compare(index::kStamp, fuzzing::kStamp.size(), fuzzing::kStamp) != 0) return false;
    if (length < index::kMinHeaderLength || length > index::kHeaderReadLength || length % 2 != 0) {
        return false;
    }
    for (int word = index::kSortKeys; word < length; word += 2) {
        if (static_cast<unsigned char>(raw[static_cast<std::size_t>(word) + 1]) >= 128)
            return false;
    }
    const int entries =
        getint16(reinterpret_cast<const std::uint8_t*>(raw.data()) + index::kEntryCount);
    return indivcount <= entries || yes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::InputReader in(data, size);
    const bool yes = in.byte() % 2 == 1;
    const int low = in.byte();
    const int indivcount = low | (in.byte() & 0x7F) << 8;
    const std::string_view raw = in.rest();
    fuzzing::FuzzProgram fp;
    fp.putfile(fnames::kNameFile, fuzzing::nameheader(indivcount));
    fp.putfile(fnames::kIndexFile, raw);
    if (yes) fp.keyboard.type(platform::charkey('y'));
    auto& db = fp.prog.db;

    database::opennamefile(fp.prog);
    database::openindexfile(fp.prog);

    if (db.openok != soundheader(raw, indivcount, yes)) std::abort();
    if (!db.openok) {
        if (fp.waits != 1) std::abort();
        return 0;
    }
    const int units = static_cast<int>(raw.size() / index::kEntryLength);
    const int last = std::min(db.entrycount, units - db.idxhdrrecs + 1);
    for (int j = -1; j <= last + 1; ++j) {
        const auto entry = database::readindexentry(db, j);
        const int unit = j + db.idxhdrrecs;
        const bool held = j >= 1 && j <= db.entrycount && unit <= units;
        if (entry.has_value() != held) std::abort();
        if (entry && *entry != getint16(reinterpret_cast<const std::uint8_t*>(raw.data()) +
                                        2 * (unit - 1))) {
            std::abort();
        }
    }
    return 0;
}
