#include "database/open_files.h"

#include <algorithm>
#include <string>

#include "database/database_messages.h"
#include "database/database_state.h"
#include "database/records.h"
#include "database/work.h"
#include "forms/status_line.h"
#include "platform/files.h"
#include "platform/handover_block.h"
#include "platform/text.h"

namespace ttafel::database {

namespace {

using platform::Access;
using platform::RecordFile;

void tellunable(const Work& work, const forms::Message& m, std::string_view name) {
    const std::string text = forms::naming(m, name);
    forms::tell(work, {m.column, text});
}

// The answer to a "Continue (Y/N)?".
bool isyes(int key) {
    return key == 'Y' || key == 'y';
}

// The name must open for reading before the file is opened for records.
std::unique_ptr<RecordFile> openfile(const Work& work, std::string_view name, int reclen,
                                     Access access) {
    if (!work.files.exists(name)) return nullptr;
    return work.files.openrecords(name, reclen, access);
}

}  // namespace

void opennamefile(const Work& work) {
    namespace name = layout::name;
    auto& db = work.db;
    db.openok = false;
    db.indivcount = 0;
    db.unreadable = -1;
    forms::colorpair(work, 1);
    const std::string& fname = work.block.fname[fnames::kNameFile];
    db.namefile = openfile(work, fname, name::kRecordLength, Access::ReadWrite);
    auto header = readrecord<name::kRecordLength>(db.namefile.get(), 1);
    if (!header) {
        tellunable(work, messages::kUnableName, fname);
        return;
    }
    // A negative count cannot be the header of a NAME file either.
    if (header->byteat(name::kSignature) != 'N' || header->int16at(name::kIndivCount) < 0) {
        forms::tell(work, messages::kInvalidName);
        return;
    }
    db.openok = true;
    db.indivcount = header->int16at(name::kIndivCount);
    std::copy_n(header->bytes.begin() + name::kStamp, layout::kStampLength, db.dbstamp.begin());
}

bool namefilewhole(const Work& work) {
    const auto& db = work.db;
    const auto records = db.namefile->size() / layout::name::kRecordLength;
    const int held = static_cast<int>(std::clamp<std::int64_t>(records - 1, 0, db.indivcount));
    if (held == db.indivcount) return true;
    const std::string question = std::string(messages::kNameIncomplete.text) + numtext(held) +
                                 std::string(messages::kNameIncompleteOf) + numtext(db.indivcount) +
                                 std::string(messages::kNameIncompleteEnd);
    if (!isyes(forms::tell(work, {messages::kNameIncomplete.column, question}))) return false;
    // The next question may be shorter than this one.
    forms::clearstatus(work);
    return true;
}

void openmiscfile(const Work& work) {
    namespace misc = layout::misc;
    auto& db = work.db;
    db.openok = false;
    const std::string& fname = work.block.fname[fnames::kMiscFile];
    db.miscfile = openfile(work, fname, misc::kRecordLength, Access::ReadOnly);
    auto header = readrecord<misc::kRecordLength>(db.miscfile.get(), 1);
    if (!header) {
        tellunable(work, messages::kUnableMisc, fname);
        return;
    }
    if (header->byteat(misc::kSignature) != 'M') {
        forms::tell(work, messages::kInvalidMisc);
        forms::clearstatus(work);
        return;
    }
    if (!samedatabase(db, header->bytes.data() + misc::kStamp)) {
        forms::tell(work, messages::kUnmatchedMisc);
        return;
    }
    db.openok = true;
}

namespace {

// Sort-key field codes run from 0 to 127.
constexpr int kFirstInvalidFieldCode = 128;

// A header length L gives K = (L - 14) / 2 sort-key words, at most 7; an odd
// length or a field code of 128 or more is no INDEX header.
bool validindexheader(const std::uint8_t* header, int length) {
    namespace index = layout::index;
    if (length < index::kMinHeaderLength || length > index::kHeaderReadLength || length % 2 != 0) {
        return false;
    }
    for (int word = index::kSortKeys; word < length; word += 2) {
        if (header[word + 1] >= kFirstInvalidFieldCode) return false;
    }
    return true;
}

}  // namespace

void openindexfile(const Work& work) {
    namespace index = layout::index;
    auto& db = work.db;
    db.marriedidx = false;
    db.openok = false;
    const std::string& fname = work.block.fname[fnames::kIndexFile];
    auto unable = [&] { tellunable(work, messages::kUnableIndex, fname); };
    db.indexfile = openfile(work, fname, index::kHeaderReadLength, Access::ReadOnly);
    // A small INDEX holds less than 28 bytes; the header is read as far as the file has it.
    std::array<std::uint8_t, index::kHeaderReadLength> header{};
    int held = db.indexfile ? db.indexfile->read(1, header) : -1;
    int length = header[index::kHdrByte] & index::kLengthMask;
    if (held < index::kMinHeaderLength || db.indexfile->size() < length) {
        unable();
        return;
    }
    if (header[index::kSignature] != 'X') {
        forms::tell(work, messages::kInvalidIndex);
        return;
    }
    if (!samedatabase(db, header.data() + index::kStamp)) {
        forms::tell(work, messages::kUnmatchedIndex);
        return;
    }
    if (!validindexheader(header.data(), length)) {
        forms::tell(work, messages::kInvalidIndex);
        return;
    }
    db.marriedidx = (header[index::kHdrByte] & index::kMarriedFlag) != 0;
    int sortkeys = (length - index::kMinHeaderLength) / 2;
    db.entrycount = getint16(header.data() + index::kEntryCount);
    if (db.indivcount > db.entrycount && !isyes(forms::tell(work, messages::kIndexIncomplete))) {
        return;
    }
    if (sortkeys >= 1) {
        int field = header[index::kSortKeys + 1];
        db.surnamefirst = field == index::kSurnameField || field == 0;
    }
    db.indexfile->close();
    db.indexfile = work.files.openrecords(fname, index::kEntryLength, Access::ReadOnly);
    if (!db.indexfile) {
        unable();
        return;
    }
    db.idxhdrrecs = length / 2;
    db.openok = true;
}

void openrelfile(const Work& work) {
    namespace rel = layout::rel;
    namespace workfile = layout::work;
    auto& db = work.db;
    db.openok = false;
    const std::string& stored = work.block.fname[fnames::kRelFile];
    const std::string fname = work.relnamewidth > 0 ? fitted(stored, work.relnamewidth) : stored;
    db.relfile = openfile(work, fname, rel::kRecordLength, Access::ReadOnly);
    auto header = readrelrecord(db, 1);
    auto second = readrelrecord(db, 2);
    if (!header) {
        tellunable(work, messages::kUnableRel, fname);
        return;
    }
    if (header->byteat(workfile::kSignature) != 'W' ||
        header->byteat(workfile::kType) != rel::kType) {
        forms::tell(work, messages::kInvalidWork);
        return;
    }
    if (!samedatabase(db, header->bytes.data() + workfile::kStamp)) {
        forms::tell(work, messages::kUnmatchedWork);
        return;
    }
    // Without record 2 the file holds no list count: its records cannot be read.
    if (!second) {
        tellunable(work, messages::kUnableRel, fname);
        return;
    }
    db.openok = true;
    db.lastlist = second->int16at(rel::kLastList);
}

void tellreadfailure(const Work& work) {
    auto& db = work.db;
    const std::string& fname = work.block.fname[static_cast<std::size_t>(db.unreadable)];
    const std::string text = forms::naming(messages::kReadError, fname);
    forms::tell(work, {messages::kReadError.column, text});
    db.unreadable = -1;
}

void openselectfile(const Work& work) {
    auto& db = work.db;
    db.openok = false;
    forms::colorpair(work, 1);
    const std::string& fname = work.block.fname[fnames::kSelectFile];
    db.selectfile = openfile(work, fname, layout::select::kRecordLength, Access::ReadOnly);
    if (!db.selectfile) {
        tellunable(work, messages::kUnableSelect, fname);
        forms::clearstatus(work);
        return;
    }
    db.openok = true;
}

}  // namespace ttafel::database
