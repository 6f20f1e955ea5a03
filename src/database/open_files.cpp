#include "database/open_files.h"

#include <algorithm>
#include <string>

#include "database/database_messages.h"
#include "database/records.h"
#include "forms/status_line.h"
#include "platform/text.h"
#include "shell/program.h"

namespace ttafel::database {

namespace {

using platform::Access;
using platform::RecordFile;

// The relative work file's name is taken cut or padded to this width.
constexpr std::size_t kRelNameWidth = 14;

// Shows a message in colour pair 1 and waits for a key, which it returns.
int tell(Program& prog, int column, std::string_view text) {
    colorpair(prog, 1);
    forms::statusmessage(prog, column, text);
    return forms::waitkey(prog);
}
int tell(Program& prog, const forms::Message& m) { return tell(prog, m.column, m.text); }

void tellunable(Program& prog, int column, std::string_view prefix, std::string_view name) {
    tell(prog, column, std::string(prefix) + std::string(name) + std::string(messages::kUnableToOpenEnd));
}

// The name must open for reading before the file is opened for records.
std::unique_ptr<RecordFile> openfile(Program& prog, std::string_view name, int reclen,
                                     Access access) {
    if (!prog.io.files.exists(name)) return nullptr;
    return prog.io.files.openrecords(name, reclen, access);
}

}  // namespace

void opennamefile(Program& prog) {
    namespace name = layout::name;
    auto& db = prog.db;
    db.openok = false;
    db.indivcount = 0;
    db.unreadable = -1;
    colorpair(prog, 1);
    const std::string& fname = prog.block.fname[fnames::kNameFile];
    db.namefile = openfile(prog, fname, name::kRecordLength, Access::ReadWrite);
    auto header = readrecord<name::kRecordLength>(db.namefile.get(), 1);
    if (!header) {
        tellunable(prog, messages::kUnableNameColumn, messages::kUnableToOpen, fname);
        return;
    }
    // A negative count cannot be the header of a NAME file either.
    if (header->byteat(name::kSignature) != 'N' || header->int16at(name::kIndivCount) < 0) {
        tell(prog, messages::kInvalidName);
        return;
    }
    db.openok = true;
    db.indivcount = header->int16at(name::kIndivCount);
    std::copy_n(header->bytes.begin() + name::kStamp, layout::kStampLength, db.dbstamp.begin());
}

void openmiscfile(Program& prog) {
    namespace misc = layout::misc;
    auto& db = prog.db;
    db.openok = false;
    const std::string& fname = prog.block.fname[fnames::kMiscFile];
    db.miscfile = openfile(prog, fname, misc::kRecordLength, Access::ReadOnly);
    auto header = readrecord<misc::kRecordLength>(db.miscfile.get(), 1);
    if (!header) {
        tellunable(prog, messages::kUnableMiscColumn, messages::kUnableToOpen, fname);
        return;
    }
    if (header->byteat(misc::kSignature) != 'M') {
        tell(prog, messages::kInvalidMisc);
        forms::clearstatus(prog);
        return;
    }
    if (!samedatabase(db, header->bytes.data() + misc::kStamp)) {
        tell(prog, messages::kUnmatchedMisc);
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

void openindexfile(Program& prog) {
    namespace index = layout::index;
    auto& db = prog.db;
    db.marriedidx = false;
    db.openok = false;
    const std::string& fname = prog.block.fname[fnames::kIndexFile];
    auto unable = [&] {
        tellunable(prog, messages::kUnableIndexColumn, messages::kUnableToOpenIndex, fname);
    };
    db.indexfile = openfile(prog, fname, index::kHeaderReadLength, Access::ReadOnly);
    // A small INDEX holds less than 28 bytes; the header is read as far as the file has it.
    std::array<std::uint8_t, index::kHeaderReadLength> header{};
    int held = db.indexfile ? db.indexfile->read(1, header) : -1;
    int length = header[index::kHdrByte] & index::kLengthMask;
    if (held < index::kMinHeaderLength || db.indexfile->size() < length) {
        unable();
        return;
    }
    if (header[index::kSignature] != 'X') {
        tell(prog, messages::kInvalidIndex);
        return;
    }
    if (!samedatabase(db, header.data() + index::kStamp)) {
        tell(prog, messages::kUnmatchedIndex);
        return;
    }
    if (!validindexheader(header.data(), length)) {
        tell(prog, messages::kInvalidIndex);
        return;
    }
    db.marriedidx = (header[index::kHdrByte] & index::kMarriedFlag) != 0;
    int sortkeys = (length - index::kMinHeaderLength) / 2;
    db.entrycount = getint16(header.data() + index::kEntryCount);
    if (db.indivcount > db.entrycount) {
        int key = tell(prog, messages::kIndexIncomplete);
        if (key != 'Y' && key != 'y') return;
    }
    if (sortkeys >= 1) {
        int field = header[index::kSortKeys + 1];
        db.surnamefirst = field == index::kSurnameField || field == 0;
    }
    db.indexfile->close();
    db.indexfile = prog.io.files.openrecords(fname, index::kEntryLength, Access::ReadOnly);
    if (!db.indexfile) {
        unable();
        return;
    }
    db.idxhdrrecs = length / 2;
    db.openok = true;
}

void openrelfile(Program& prog) {
    namespace rel = layout::rel;
    namespace work = layout::work;
    auto& db = prog.db;
    db.openok = false;
    const std::string fname = fitted(prog.block.fname[fnames::kRelFile], kRelNameWidth);
    db.relfile = openfile(prog, fname, rel::kRecordLength, Access::ReadOnly);
    auto header = readrelrecord(db, 1);
    auto second = readrelrecord(db, 2);
    if (!header) {
        tellunable(prog, messages::kUnableRelColumn, messages::kUnableToOpen, fname);
        return;
    }
    if (header->byteat(work::kSignature) != 'W' || header->byteat(work::kType) != rel::kType) {
        tell(prog, messages::kInvalidWork);
        return;
    }
    if (!samedatabase(db, header->bytes.data() + work::kStamp)) {
        tell(prog, messages::kUnmatchedWork);
        return;
    }
    // Without record 2 the file holds no list count: its records cannot be read.
    if (!second) {
        tellunable(prog, messages::kUnableRelColumn, messages::kUnableToOpen, fname);
        return;
    }
    db.openok = true;
    db.lastlist = second->int16at(rel::kLastList);
}

void tellreadfailure(Program& prog) {
    auto& db = prog.db;
    const std::string& fname = prog.block.fname[static_cast<std::size_t>(db.unreadable)];
    tell(prog, messages::kReadErrorColumn,
         std::string(messages::kReadError) + fname + std::string(messages::kReadErrorEnd));
    db.unreadable = -1;
}

void openselectfile(Program& prog) {
    auto& db = prog.db;
    db.openok = false;
    colorpair(prog, 1);
    const std::string& fname = prog.block.fname[fnames::kSelectFile];
    db.selectfile = openfile(prog, fname, layout::select::kRecordLength, Access::ReadOnly);
    if (!db.selectfile) {
        tellunable(prog, messages::kUnableSelectColumn, messages::kUnableToOpen, fname);
        forms::clearstatus(prog);
        return;
    }
    db.openok = true;
}

}  // namespace ttafel::database
