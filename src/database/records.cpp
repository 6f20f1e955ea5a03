#include "database/records.h"

#include <algorithm>

namespace ttafel::database {

bool samedatabase(const DatabaseFiles& db, const std::uint8_t* stamp) {
    return std::equal(db.dbstamp.begin(), db.dbstamp.end(), stamp);
}

std::optional<NameRecord> readindividual(const DatabaseFiles& db, int n) {
    if (n < 1 || n > db.indivcount) return std::nullopt;
    auto rec = readrecord<layout::name::kRecordLength>(db.namefile.get(), n + 1);
    if (!rec) return std::nullopt;
    NameRecord out;
    out.bytes = rec->bytes;
    return out;
}

bool writeindividual(DatabaseFiles& db, int n, const NameRecord& rec) {
    if (!db.namefile || n < 1 || n > db.indivcount) return false;
    return db.namefile->write(n + 1, rec.bytes);
}

std::optional<MiscRecord> readmisc(const DatabaseFiles& db, int pointer) {
    if (pointer < 1) return std::nullopt;
    auto rec = readrecord<layout::misc::kRecordLength>(db.miscfile.get(), pointer + 1);
    if (!rec) return std::nullopt;
    MiscRecord out;
    out.bytes = rec->bytes;
    return out;
}

std::optional<int> readindexentry(const DatabaseFiles& db, int j) {
    if (j < 1 || j > db.entrycount) return std::nullopt;
    auto unit = readrecord<layout::index::kEntryLength>(db.indexfile.get(), j + db.idxhdrrecs);
    if (!unit) return std::nullopt;
    return unit->int16at(0);
}

std::optional<RelRecord> readrelrecord(const DatabaseFiles& db, int r) {
    return readrecord<layout::rel::kRecordLength>(db.relfile.get(), r);
}

std::optional<SelectRecord> readselectrecord(const DatabaseFiles& db, int r) {
    return readrecord<layout::select::kRecordLength>(db.selectfile.get(), r);
}

}  // namespace ttafel::database
