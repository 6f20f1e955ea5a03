#include "database/export_base.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "database/base_area.h"
#include "database/database_messages.h"
#include "database/database_state.h"
#include "database/open_files.h"
#include "database/records.h"
#include "database/work.h"
#include "forms/status_line.h"
#include "platform/clock.h"
#include "platform/handover_block.h"
#include "platform/key_codes.h"
#include "platform/text.h"

namespace ttafel::database {

namespace {

// A work file found wanting; one that could not be read is told as such.
void tellinvalid(const Work& work, const forms::Message& m) {
    if (work.db.readfailed()) {
        tellreadfailure(work);
    } else {
        forms::tell(work, m);
    }
}

// The time of day as hh:mm:ss.
std::string timeofday(const Work& work) {
    platform::TimeOfDay t = work.clock.now();
    auto two = [](int n) { return rightaligned(std::to_string(n), 2, '0'); };
    return two(t.hour) + ":" + two(t.minute) + ":" + two(t.second);
}

void announce(const Work& work, const forms::Message& m, std::string_view after) {
    forms::statusmessage(work, m.column, std::string(m.text) + std::string(after));
}

// The base key pressed at the prompt, 1 to 3; 0 for Esc. Other keys get the tone.
int askbase(const Work& work) {
    for (;;) {
        int code = forms::waitkey(work);
        if (code == keys::kEsc) return 0;
        if (code > 96) code -= 32;
        if (code >= 'A' && code <= 'C') return code - 'A' + 1;
        forms::errortone(work);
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
bool walkrellists(const Work& work) {
    namespace rel = layout::rel;
    auto& db = work.db;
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
                markselected(work.sel, entry->int16at(rel::kRelIndiv));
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
bool loadselectionbytes(const Work& work, int first) {
    namespace sel = layout::select;
    auto& s = work.sel;
    std::array<std::uint8_t, sel::kRecordLength> data{};
    int r = first;
    // Bytes of record r the file holds; -1 when it could not be read, which is remembered.
    auto readdata = [&] {
        const int held = work.db.selectfile->read(r, data);
        if (held < 0) work.db.unreadable = fnames::kSelectFile;
        return held;
    };
    int held = readdata();
    int p = 0;
    int announced = 0;
    auto progress = [&] {
        ++announced;
        announce(work, messages::kSelectionSetLoaded,
                 numberout(announced) + std::string(messages::kLoadedAt) + timeofday(work));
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

void loadselectfile(const Work& work) {
    namespace sel = layout::select;
    namespace workfile = layout::work;
    auto& db = work.db;
    auto& s = work.sel;
    db.openok = false;
    forms::colorpair(work, 1);
    auto header = readselectrecord(db, 1);
    if (!header || header->byteat(workfile::kSignature) != 'W' ||
        header->byteat(workfile::kType) != sel::kType) {
        tellinvalid(work, messages::kInvalidSelect);
    } else if (!samedatabase(db, header->bytes.data() + workfile::kStamp) ||
               header->int16at(sel::kSelIndivCount) != db.indivcount) {
        forms::tell(work, messages::kUnmatchedSelect);
    } else {
        db.openok = true;
        announce(work, messages::kLoadingSelectFile, timeofday(work));
        int extra = header->byteat(sel::kExtraHdr);
        s.filecnt = header->int16at(sel::kSelIndivCount);
        s.slctcnt = header->int16at(sel::kSelCount);
        // Records 2 to extra + 1 are skipped unread: the data records follow them.
        announce(work, messages::kLoadingSelectionSet, timeofday(work));
        s.selflag.assign(static_cast<std::size_t>(s.filecnt) + 1, 0);
        // A file that ends before its selection bytes do cannot say who is selected.
        if (!loadselectionbytes(work, extra + 2)) {
            s.selflag.assign(static_cast<std::size_t>(s.filecnt) + 1, 0);
            s.slctcnt = 0;
            db.openok = false;
            tellinvalid(work, messages::kInvalidSelect);
        }
    }
    forms::colorpair(work, 1);
    database::showbase(work);
    forms::colorpair(work, 1);
    forms::clearstatus(work);
}

void setupselection(const Work& work) {
    auto& db = work.db;
    auto& s = work.sel;
    forms::colorpair(work, 1);
    opennamefile(work);
    if (!db.openok) return;
    if (db.indivcount == 0) {
        forms::tell(work, messages::kNoIndividuals);
        return;
    }
    openmiscfile(work);
    if (!db.openok) return;
    if (s.exportbase == base::kSelectFile) {
        openselectfile(work);
        if (!db.openok) return;
        loadselectfile(work);
        if (!db.openok) return;
    }
    forms::colorpair(work, 1);
    forms::statusmessage(work, messages::kInitializing);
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
        openrelfile(work);
        if (!db.openok) return;
        s.slctcnt = 0;
        if (!walkrellists(work)) {
            db.openok = false;
            tellinvalid(work, messages::kInvalidWork);
            return;
        }
    }
    closefiles(work.db);
    database::showbase(work);
    forms::colorpair(work, 1);
    if (s.slctcnt != 0) forms::clearstatus(work);
    db.openok = true;
}

bool chooseexportbase(const Work& work) {
    auto& s = work.sel;
    for (;;) {
        forms::colorpair(work, 1);
        forms::statusmessage(work, messages::kSelectBase);
        int base = askbase(work);
        if (base == 0) return false;
        if (s.exportbase != 0) {
            forms::colorpair(work, 1);
            markbase(work);
        }
        s.exportbase = base;
        forms::colorpair(work, 5);
        markbase(work);
        s.slctcnt = 0;
        setupselection(work);
        if (work.db.openok) return true;
        closefiles(work.db);
    }
}

}  // namespace ttafel::database
