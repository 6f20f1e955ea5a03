#include "database/records.h"

#include <algorithm>

#include "platform/handover_block.h"

namespace ttafel::database {

namespace {

// Record r of one of the open files, whose name is fname[index], read by
// `reader` (viewrecord or readrecord); a failed read is remembered.
template <typename Reader>
auto readfrom(const DatabaseFiles& db, platform::RecordFile* file, int index, std::int64_t r,
              Reader reader) {
    bool failed = false;
    auto rec = reader(file, r, &failed);
    if (failed) db.unreadable = index;
    return rec;
}

namespace name = layout::name;
namespace misc = layout::misc;

}  // namespace

bool samedatabase(const DatabaseFiles& db, const std::uint8_t* stamp) {
    return std::equal(db.dbstamp.begin(), db.dbstamp.end(), stamp);
}

std::optional<NameRecord> readindividual(const DatabaseFiles& db, int n) {
    if (n < 1 || n > db.indivcount) return std::nullopt;
    return readfrom(db, db.namefile.get(), fnames::kNameFile, n + 1,
                    readrecord<name::kRecordLength, NameRecord>);
}

std::optional<NameView> viewindividual(const DatabaseFiles& db, int n) {
    if (n < 1 || n > db.indivcount) return std::nullopt;
    return readfrom(db, db.namefile.get(), fnames::kNameFile, n + 1,
                    viewrecord<name::kRecordLength, NameView>);
}

bool updateindividual(DatabaseFiles& db, int n, const std::function<void(NameRecord&)>& change) {
    if (!db.namefile || n < 1 || n > db.indivcount) return false;
    return db.namefile->update(n + 1, [&](std::span<std::uint8_t> bytes) {
        NameRecord rec;
        std::copy(bytes.begin(), bytes.end(), rec.bytes.begin());
        change(rec);
        std::copy(rec.bytes.begin(), rec.bytes.end(), bytes.begin());
    });
}

std::optional<MiscRecord> readmisc(const DatabaseFiles& db, int pointer) {
    if (pointer < 1) return std::nullopt;
    return readfrom(db, db.miscfile.get(), fnames::kMiscFile, pointer + 1,
                    readrecord<misc::kRecordLength, MiscRecord>);
}

std::optional<MiscView> viewmisc(const DatabaseFiles& db, int pointer) {
    if (pointer < 1) return std::nullopt;
    return readfrom(db, db.miscfile.get(), fnames::kMiscFile, pointer + 1,
                    viewrecord<misc::kRecordLength, MiscView>);
}

std::optional<int> readindexentry(const DatabaseFiles& db, int j) {
    if (j < 1 || j > db.entrycount) return std::nullopt;
    const auto unit = readfrom(db, db.indexfile.get(), fnames::kIndexFile, j + db.idxhdrrecs,
                               viewrecord<layout::index::kEntryLength>);
    if (!unit) return std::nullopt;
    return unit->int16at(0);
}

std::optional<RelRecord> readrelrecord(const DatabaseFiles& db, int r) {
    return readfrom(db, db.relfile.get(), fnames::kRelFile, r,
                    readrecord<layout::rel::kRecordLength>);
}

std::optional<SelectRecord> readselectrecord(const DatabaseFiles& db, int r) {
    return readfrom(db, db.selectfile.get(), fnames::kSelectFile, r,
                    readrecord<layout::select::kRecordLength>);
}

}  // namespace ttafel::database
