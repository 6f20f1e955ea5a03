/*
 * Turns individual numbers, MISC pointers and index entries into record numbers and fetches those
 * records from the open files. Each read checks the range it knows, then goes through
 * `remembered`, which runs the read and notes a failure in the shared DatabaseFiles. Updating
 * takes a separate path through the record file's own update and reports failure only by its
 * result.
 */
#include "database/records.h"

#include <algorithm>

#include "platform/handover_block.h"

namespace ttafel::database {

namespace {

// What `read` gives of a record of the open file whose name is fname[index];
// a read that failed is kept in the files' state.
template <typename Read>
auto remembered(DatabaseFiles& db, int index, Read read) {
    bool failed = false;
    auto rec = read(&failed);
    // Written only on failure: a later good read leaves the mark standing, and a newer failure
    // replaces it.
    if (failed) db.unreadable = index;
    return rec;
}

namespace name = layout::name;
namespace misc = layout::misc;

}  // namespace

bool samedatabase(const DatabaseFiles& db, const std::uint8_t* stamp) {
    // The length comes from dbstamp, so `stamp` must point to at least that many bytes.
    return std::equal(db.dbstamp.begin(), db.dbstamp.end(), stamp);
}

std::optional<NameRecord> readindividual(DatabaseFiles& db, int n) {
    if (n < 1 || n > db.indivcount) return std::nullopt;
    return remembered(db, fnames::kNameFile, [&](bool* failed) {
        return readrecord<name::kRecordLength, NameRecord>(db.namefile.get(), n + 1, failed);
    });
}

std::optional<NameView> viewindividual(DatabaseFiles& db, int n) {
    if (n < 1 || n > db.indivcount) return std::nullopt;
    return remembered(db, fnames::kNameFile, [&](bool* failed) {
        return viewrecord<name::kRecordLength, NameView>(db.namefile.get(), n + 1, failed);
    });
}

bool updateindividual(DatabaseFiles& db, int n, const std::function<void(NameRecord&)>& change) {
    // The reads leave the open-file check to viewrecord; update is called directly, so it is made
    // here.
    if (!db.namefile || n < 1 || n > db.indivcount) return false;
    return db.namefile->update(n + 1, [&](std::span<std::uint8_t> bytes) {
        // `change` works on a full copy, so bytes it leaves alone go back as they were read.
        NameRecord rec;
        std::copy(bytes.begin(), bytes.end(), rec.bytes.begin());
        change(rec);
        std::copy(rec.bytes.begin(), rec.bytes.end(), bytes.begin());
    });
}

std::optional<MiscRecord> readmisc(DatabaseFiles& db, int pointer) {
    // Only the lower bound is checked here; whether the record exists is left to the file.
    if (pointer < 1) return std::nullopt;
    return remembered(db, fnames::kMiscFile, [&](bool* failed) {
        return readrecord<misc::kRecordLength, MiscRecord>(db.miscfile.get(), pointer + 1, failed);
    });
}

std::optional<MiscView> viewmisc(DatabaseFiles& db, int pointer) {
    if (pointer < 1) return std::nullopt;
    return remembered(db, fnames::kMiscFile, [&](bool* failed) {
        return viewrecord<misc::kRecordLength, MiscView>(db.miscfile.get(), pointer + 1, failed);
    });
}

std::optional<int> readindexentry(DatabaseFiles& db, int j) {
    if (j < 1 || j > db.entrycount) return std::nullopt;
    const auto unit = remembered(db, fnames::kIndexFile, [&](bool* failed) {
        // Entries follow the header records: with idxhdrrecs 2, entry 1 is record 3.
        return viewrecord<layout::index::kEntryLength>(db.indexfile.get(), j + db.idxhdrrecs,
                                                       failed);
    });
    if (!unit) return std::nullopt;
    return unit->int16at(0);
}

std::optional<RelRecord> readrelrecord(DatabaseFiles& db, int r) {
    // Here r is already the record number, so nothing is added; viewrecord refuses r below 1.
    return remembered(db, fnames::kRelFile, [&](bool* failed) {
        return readrecord<layout::rel::kRecordLength>(db.relfile.get(), r, failed);
    });
}

std::optional<SelectRecord> readselectrecord(DatabaseFiles& db, int r) {
    return remembered(db, fnames::kSelectFile, [&](bool* failed) {
        return readrecord<layout::select::kRecordLength>(db.selectfile.get(), r, failed);
    });
}

}  // namespace ttafel::database
