/*
 * Opens the database and work files and checks their headers before other code reads records from
 * them. The NAME file comes first: its individual count and stamp stay in work.db, and the MISC,
 * INDEX and relative files are compared with that stamp. Each open routine clears openok on entry
 * and sets it once its checks pass, so an early return leaves it false. Failures are passed to
 * fail, except a question answered no, which is returned directly.
 */
#include "database/open_files.h"

#include <algorithm>
#include <string>

#include "database/database_messages.h"
#include "database/database_state.h"
#include "database/failure.h"
#include "database/records.h"
#include "database/work.h"
#include "platform/files.h"
#include "platform/handover_block.h"
#include "platform/text.h"

namespace ttafel::database {

namespace {

using platform::Access;
using platform::Message;
using platform::RecordFile;

Result unable(const Work& work, const Message& m, int file, std::string_view name) {
    return fail(work, Failure::unopened(m, file, name));
}

Result invalid(const Work& work, const Message& m, int file) {
    return fail(work, Failure::about(m, file));
}

// The name must open for reading before the file is opened for records.
std::unique_ptr<RecordFile> openfile(platform::FileSystem& files, std::string_view name, int reclen,
                                     Access access) {
    if (!files.exists(name)) return nullptr;
    return files.openrecords(name, reclen, access);
}

}  // namespace

// Starts a new round of opens: count and read error are reset first, so a failure here leaves no
// individuals and no stale error from an earlier run.
Result opennamefile(const Work& work) {
    namespace name = layout::name;
    auto& db = work.db;
    db.openok = false;
    db.indivcount = 0;
    db.unreadable = -1;
    const std::string& fname = work.fname[fnames::kNameFile];
    db.namefile = openfile(work.files, fname, name::kRecordLength, Access::ReadWrite);
    auto header = readrecord<name::kRecordLength>(db.namefile.get(), 1);
    if (!header) return unable(work, messages::kUnableName, fnames::kNameFile, fname);
    // A negative count cannot be the header of a NAME file either.
    if (header->byteat(name::kSignature) != 'N' || header->int16at(name::kIndivCount) < 0) {
        return invalid(work, messages::kInvalidName, fnames::kNameFile);
    }
    db.openok = true;
    db.indivcount = header->int16at(name::kIndivCount);
    // This copy is what samedatabase compares the other files' headers with, so it must be in
    // place before they are opened.
    std::copy_n(header->bytes.begin() + name::kStamp, layout::kStampLength, db.dbstamp.begin());
    return {};
}

Result namefilewhole(const Work& work) {
    const auto& db = work.db;
    const auto records = db.namefile->size() / layout::name::kRecordLength;
    // Record 1 is the header, so a 5000-byte file has 50 records and holds 49 individuals; a
    // partial last record is not counted. The clamp turns an empty file's -1 into 0 and treats
    // surplus records as a whole file. Its upper bound cannot be negative, as opennamefile rejects
    // such a count.
    const int held = static_cast<int>(std::clamp<std::int64_t>(records - 1, 0, db.indivcount));
    if (held == db.indivcount) return {};
    const std::string question = std::string(messages::kNameIncomplete.text) + numtext(held) +
                                 std::string(messages::kNameIncompleteOf) + numtext(db.indivcount) +
                                 std::string(messages::kNameIncompleteEnd);
    if (!work.display.confirm(messages::kNameIncomplete.column, question)) {
        Failure failure = Failure::about(messages::kNameIncomplete, fnames::kNameFile);
        failure.text = question;
        // Returned without fail, since the user has already seen the question and answered it.
        return failure;
    }
    // The next question may be shorter than this one.
    work.display.clear();
    return {};
}

Result openmiscfile(const Work& work) {
    namespace misc = layout::misc;
    auto& db = work.db;
    db.openok = false;
    const std::string& fname = work.fname[fnames::kMiscFile];
    db.miscfile = openfile(work.files, fname, misc::kRecordLength, Access::ReadOnly);
    auto header = readrecord<misc::kRecordLength>(db.miscfile.get(), 1);
    if (!header) return unable(work, messages::kUnableMisc, fnames::kMiscFile, fname);
    if (header->byteat(misc::kSignature) != 'M') {
        Failure failure = Failure::about(messages::kInvalidMisc, fnames::kMiscFile);
        // Unlike the other header failures here, this one blanks the status line after the key.
        failure.cleared = true;
        return fail(work, std::move(failure));
    }
    if (!samedatabase(db, header->bytes.data() + misc::kStamp)) {
        return invalid(work, messages::kUnmatchedMisc, fnames::kMiscFile);
    }
    db.openok = true;
    return {};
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
    // Looks at the second byte of each word: length 18 has words at 14 and 16, so bytes 15 and 17
    // are checked. Length 14 has no sort keys and passes.
    for (int word = index::kSortKeys; word < length; word += 2) {
        if (header[word + 1] >= kFirstInvalidFieldCode) return false;
    }
    return true;
}

}  // namespace

// Opens the file twice: first with 28-byte records to take the header in one read, then with
// 2-byte records for the entries.
Result openindexfile(const Work& work) {
    namespace index = layout::index;
    auto& db = work.db;
    db.marriedidx = false;
    db.openok = false;
    const std::string& fname = work.fname[fnames::kIndexFile];
    db.indexfile = openfile(work.files, fname, index::kHeaderReadLength, Access::ReadOnly);
    // A small INDEX holds less than 28 bytes; the header is read as far as the file has it.
    std::array<std::uint8_t, index::kHeaderReadLength> header{};
    int held = db.indexfile ? db.indexfile->read(1, header) : -1;
    // The byte holds a flag and a length: 146 is 128 + 18, married names and an 18-byte header.
    int length = header[index::kHdrByte] & index::kLengthMask;
    // The held test must come first: it is -1 when the file did not open, which keeps size() from
    // being called on a null pointer.
    if (held < index::kMinHeaderLength || db.indexfile->size() < length) {
        return unable(work, messages::kUnableIndex, fnames::kIndexFile, fname);
    }
    if (header[index::kSignature] != 'X')
        return invalid(work, messages::kInvalidIndex, fnames::kIndexFile);
    if (!samedatabase(db, header.data() + index::kStamp)) {
        return invalid(work, messages::kUnmatchedIndex, fnames::kIndexFile);
    }
    if (!validindexheader(header.data(), length))
        return invalid(work, messages::kInvalidIndex, fnames::kIndexFile);
    db.marriedidx = (header[index::kHdrByte] & index::kMarriedFlag) != 0;
    int sortkeys = (length - index::kMinHeaderLength) / 2;
    db.entrycount = getint16(header.data() + index::kEntryCount);
    // Only too few entries lead to the question; an index with more entries than individuals is
    // accepted. A no returns with openok still false.
    if (db.indivcount > db.entrycount &&
        !work.display.confirm(messages::kIndexIncomplete.column, messages::kIndexIncomplete.text)) {
        return Failure::about(messages::kIndexIncomplete, fnames::kIndexFile);
    }
    // Without sort keys surnamefirst keeps the value it had.
    if (sortkeys >= 1) {
        int field = header[index::kSortKeys + 1];
        db.surnamefirst = field == index::kSurnameField || field == 0;
    }
    db.indexfile->close();
    db.indexfile = work.files.openrecords(fname, index::kEntryLength, Access::ReadOnly);
    if (!db.indexfile) return unable(work, messages::kUnableIndex, fnames::kIndexFile, fname);
    // Header size counted in 2-byte records: 18 bytes make 9, so the first entry is record 10.
    db.idxhdrrecs = length / 2;
    db.openok = true;
    return {};
}

Result openrelfile(const Work& work) {
    namespace rel = layout::rel;
    namespace workfile = layout::work;
    auto& db = work.db;
    db.openok = false;
    const std::string& stored = work.fname[fnames::kRelFile];
    // The fitted name is used for opening and in the messages alike.
    const std::string fname = work.relnamewidth > 0 ? fitted(stored, work.relnamewidth) : stored;
    db.relfile = openfile(work.files, fname, rel::kRecordLength, Access::ReadOnly);
    auto header = readrelrecord(db, 1);
    // Read early but tested last, so that a wrong signature or stamp is reported ahead of a
    // missing record 2.
    auto second = readrelrecord(db, 2);
    if (!header) return unable(work, messages::kUnableRel, fnames::kRelFile, fname);
    if (header->byteat(workfile::kSignature) != 'W' ||
        header->byteat(workfile::kType) != rel::kType) {
        return invalid(work, messages::kInvalidWork, fnames::kRelFile);
    }
    if (!samedatabase(db, header->bytes.data() + workfile::kStamp)) {
        return invalid(work, messages::kUnmatchedWork, fnames::kRelFile);
    }
    // Without record 2 the file holds no list count: its records cannot be read.
    if (!second) return unable(work, messages::kUnableRel, fnames::kRelFile, fname);
    db.openok = true;
    // Number of the last list, counting from 0: a value of 4 means five lists, with their heads in
    // records 3 to 7.
    db.lastlist = second->int16at(rel::kLastList);
    return {};
}

// Call only while readfailed() is true: unreadable is used as an index into fname, and -1 would
// fall outside it.
Result readfailure(const Work& work) {
    auto& db = work.db;
    const int file = db.unreadable;
    // Cleared only after the copy above, which the message still needs.
    db.unreadable = -1;
    return fail(work,
                {messages::kReadError.column,
                 platform::naming(messages::kReadError, work.fname[static_cast<std::size_t>(file)]),
                 file, "cannot be read"});
}

// Succeeds as soon as the file opens, so openok says nothing yet about its contents;
// loadselectfile clears it again and checks the header.
Result openselectfile(const Work& work) {
    auto& db = work.db;
    db.openok = false;
    const std::string& fname = work.fname[fnames::kSelectFile];
    db.selectfile = openfile(work.files, fname, layout::select::kRecordLength, Access::ReadOnly);
    if (!db.selectfile) {
        Failure failure = Failure::unopened(messages::kUnableSelect, fnames::kSelectFile, fname);
        failure.cleared = true;
        return fail(work, std::move(failure));
    }
    db.openok = true;
    return {};
}

}  // namespace ttafel::database
