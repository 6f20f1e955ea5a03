#include "database/export_base.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "database/database_messages.h"
#include "database/open_files.h"
#include "database/records.h"
#include "forms/status_line.h"
#include "platform/key_codes.h"
#include "platform/text.h"
#include "database/base_area.h"
#include "shell/program.h"
#include "surnames/table_build.h"

namespace ttafel::database {

namespace {

void tell(Program& prog, const forms::Message& m) {
    colorpair(prog, 1);
    forms::statusmessage(prog, m);
    forms::waitkey(prog);
}

// A work file found wanting; one that could not be read is told as such.
void tellinvalid(Program& prog, const forms::Message& m) {
    if (prog.db.readfailed()) {
        tellreadfailure(prog);
    } else {
        tell(prog, m);
    }
}

// The time of day as hh:mm:ss.
std::string timeofday(Program& prog) {
    platform::TimeOfDay t = prog.io.clock.now();
    auto two = [](int n) { return rightaligned(std::to_string(n), 2, '0'); };
    return two(t.hour) + ":" + two(t.minute) + ":" + two(t.second);
}

void announce(Program& prog, const forms::Message& m, std::string_view after) {
    forms::statusmessage(prog, m.column, std::string(m.text) + std::string(after));
}

// The base key pressed at the prompt, 1 to 3; 0 for Esc. Other keys get the tone.
int askbase(Program& prog) {
    for (;;) {
        int code = forms::waitkey(prog);
        if (code == keys::kEsc) return 0;
        if (code > 96) code -= 32;
        if (code >= 'A' && code <= 'C') return code - 'A' + 1;
        forms::errortone(prog);
    }
}

// Marks individual n as selected; numbers outside the table are ignored.
void markselected(Selection& sel, int n) {
    if (n < 1 || n > sel.filecnt) return;
    auto& flag = sel.selflag[static_cast<std::size_t>(n)];
    if (flag == 0) {
        flag = 1;
        ++sel.slctcnt;
    }
}

// Walks the block chains of every list of the relative work file. False when
// the lists do not hold together: a record past the end of the file, or a chain
// that comes back to one of its own blocks. A chain that reaches a block an
// earlier list walked stops there, as the rest adds no one new.
bool walkrellists(Program& prog) {
    namespace rel = layout::rel;
    auto& db = prog.db;
    std::vector<int> walkedby(static_cast<std::size_t>(db.relfile->size() / rel::kRecordLength) + 1, 0);
    for (int list = 0; list <= db.lastlist; ++list) {
        auto head = readrelrecord(db, list + 3);
        if (!head) return false;
        for (int b = head->int16at(rel::kFirstBlock); b > 0;) {
            auto block = readrelrecord(db, b);
            if (!block) return false;
            int& walker = walkedby[static_cast<std::size_t>(b)];
            if (walker == list + 1) return false;
            if (walker != 0) break;
            walker = list + 1;
            int count = block->int16at(rel::kBlockCount);
            for (int k = 1; k <= count; ++k) {
                auto entry = readrelrecord(db, b + k);
                if (!entry) return false;
                markselected(prog.sel, entry->int16at(rel::kRelIndiv));
            }
            b = block->int16at(rel::kNextBlock);
        }
    }
    return true;
}

// Reads the selection bytes into the table, one data record at a time from
// record `first`, announcing each record after its last used byte. False when
// the file ends before the last individual's byte; a last record that holds
// every byte it needs may be short.
bool loadselectionbytes(Program& prog, int first) {
    namespace sel = layout::select;
    auto& s = prog.sel;
    std::array<std::uint8_t, sel::kRecordLength> data{};
    int r = first;
    // Bytes of record r the file holds; -1 when it could not be read, which is remembered.
    auto readdata = [&] {
        const int held = prog.db.selectfile->read(r, data);
        if (held < 0) prog.db.unreadable = fnames::kSelectFile;
        return held;
    };
    int held = readdata();
    int p = 0;
    int announced = 0;
    auto progress = [&] {
        ++announced;
        announce(prog, messages::kSelectionSetLoaded,
                 numberout(announced) + std::string(messages::kLoadedAt) + timeofday(prog));
    };
    for (int i = 1; i <= s.filecnt; ++i) {
        if (p >= held) return false;
        s.selflag[static_cast<std::size_t>(i)] = data[static_cast<std::size_t>(p)];
        ++p;
        if (i == s.filecnt) {
            progress();
        } else if (p == sel::kBytesPerRecord) {
            ++r;
            held = readdata();
            p = 0;
            progress();
        }
    }
    return true;
}

}  // namespace

void loadselectfile(Program& prog) {
    namespace sel = layout::select;
    namespace work = layout::work;
    auto& db = prog.db;
    auto& s = prog.sel;
    db.openok = false;
    colorpair(prog, 1);
    auto header = readselectrecord(db, 1);
    if (!header || header->byteat(work::kSignature) != 'W' || header->byteat(work::kType) != sel::kType) {
        tellinvalid(prog, messages::kInvalidSelect);
    } else if (!samedatabase(db, header->bytes.data() + work::kStamp) ||
               header->int16at(sel::kSelIndivCount) != db.indivcount) {
        tell(prog, messages::kUnmatchedSelect);
    } else {
        db.openok = true;
        announce(prog, messages::kLoadingSelectFile, timeofday(prog));
        int extra = header->byteat(sel::kExtraHdr);
        s.filecnt = header->int16at(sel::kSelIndivCount);
        s.slctcnt = header->int16at(sel::kSelCount);
        // Records 2 to extra + 1 are skipped unread: the data records follow them.
        announce(prog, messages::kLoadingSelectionSet, timeofday(prog));
        s.selflag.assign(static_cast<std::size_t>(s.filecnt) + 1, 0);
        // A file that ends before its selection bytes do cannot say who is selected.
        if (!loadselectionbytes(prog, extra + 2)) {
            s.selflag.assign(static_cast<std::size_t>(s.filecnt) + 1, 0);
            s.slctcnt = 0;
            db.openok = false;
            tellinvalid(prog, messages::kInvalidSelect);
        }
    }
    colorpair(prog, 1);
    database::showbase(prog);
    colorpair(prog, 1);
    forms::clearstatus(prog);
}

void setupselection(Program& prog) {
    auto& db = prog.db;
    auto& s = prog.sel;
    colorpair(prog, 1);
    opennamefile(prog);
    if (!db.openok) return;
    if (db.indivcount == 0) {
        tell(prog, messages::kNoIndividuals);
        return;
    }
    openmiscfile(prog);
    if (!db.openok) return;
    if (s.exportbase == base::kSelectFile) {
        openselectfile(prog);
        if (!db.openok) return;
        loadselectfile(prog);
        if (!db.openok) return;
    }
    colorpair(prog, 1);
    forms::statusmessage(prog, messages::kInitializing);
    if (s.exportbase != base::kSelectFile) {
        s.selflag.assign(static_cast<std::size_t>(db.indivcount) + 1, 0);
        s.filecnt = db.indivcount;
    }
    if (s.exportbase == base::kFullFile) {
        std::fill(s.selflag.begin() + 1, s.selflag.end(), 1);
        s.slctcnt = db.indivcount;
    } else if (s.exportbase == base::kSelectFile) {
        s.slctcnt = 0;
        for (int i = 1; i <= s.filecnt; ++i) {
            auto& flag = s.selflag[static_cast<std::size_t>(i)];
            if (flag != 0) {
                flag = 1;
                ++s.slctcnt;
            }
        }
    } else if (s.exportbase == base::kRelFile) {
        openrelfile(prog);
        if (!db.openok) return;
        s.slctcnt = 0;
        if (!walkrellists(prog)) {
            db.openok = false;
            tellinvalid(prog, messages::kInvalidWork);
            return;
        }
    }
    closeallfiles(prog);
    database::showbase(prog);
    colorpair(prog, 1);
    if (s.slctcnt != 0) forms::clearstatus(prog);
    db.openok = true;
}

void chooseexportbase(Program& prog) {
    auto& s = prog.sel;
    for (;;) {
        colorpair(prog, 1);
        forms::statusmessage(prog, messages::kSelectBase);
        int base = askbase(prog);
        if (base == 0) return;
        if (s.exportbase != 0) {
            colorpair(prog, 1);
            database::markbase(prog);
        }
        s.exportbase = base;
        colorpair(prog, 5);
        database::markbase(prog);
        s.slctcnt = 0;
        setupselection(prog);
        if (prog.db.openok) break;
        closeallfiles(prog);
    }
    surnames::buildtable(prog);
}

}  // namespace ttafel::database
