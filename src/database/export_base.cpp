#include "database/export_base.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "database/database_messages.h"
#include "database/database_state.h"
#include "database/failure.h"
#include "database/open_files.h"
#include "database/records.h"
#include "database/work.h"
#include "platform/clock.h"
#include "platform/handover_block.h"
#include "platform/text.h"

namespace ttafel::database {

namespace {

// A work file found wanting; one that could not be read is told as such.
Result invalid(const Work& work, const platform::Message& m, int file) {
    if (work.db.readfailed()) return readfailure(work);
    return fail(work, Failure::about(m, file));
}

// The time of day as hh:mm:ss.
std::string timeofday(platform::Clock& clock) {
    platform::TimeOfDay t = clock.now();
    auto two = [](int n) { return rightaligned(std::to_string(n), 2, '0'); };
    return two(t.hour) + ":" + two(t.minute) + ":" + two(t.second);
}

void announce(const Work& work, const platform::Message& m, std::string_view after) {
    work.display.show(m.column, std::string(m.text) + std::string(after));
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
bool walkrellists(DatabaseFiles& db, Selection& sel) {
    namespace rel = layout::rel;
    const auto records = static_cast<std::size_t>(db.relfile->size() / rel::kRecordLength);
    std::vector<int> walkedby(records + 1, 0);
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
                markselected(sel, entry->int16at(rel::kRelIndiv));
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
                 numberout(announced) + std::string(messages::kLoadedAt) + timeofday(work.clock));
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

Result loadselectfile(const Work& work) {
    namespace sel = layout::select;
    namespace workfile = layout::work;
    auto& db = work.db;
    auto& s = work.sel;
    db.openok = false;
    Result result;
    auto header = readselectrecord(db, 1);
    if (!header || header->byteat(workfile::kSignature) != 'W' ||
        header->byteat(workfile::kType) != sel::kType) {
        result = invalid(work, messages::kInvalidSelect, fnames::kSelectFile);
    } else if (!samedatabase(db, header->bytes.data() + workfile::kStamp) ||
               header->int16at(sel::kSelIndivCount) != db.indivcount) {
        result = fail(work, Failure::about(messages::kUnmatchedSelect, fnames::kSelectFile));
    } else {
        db.openok = true;
        announce(work, messages::kLoadingSelectFile, timeofday(work.clock));
        int extra = header->byteat(sel::kExtraHdr);
        s.filecnt = header->int16at(sel::kSelIndivCount);
        s.slctcnt = header->int16at(sel::kSelCount);
        // Records 2 to extra + 1 are skipped unread: the data records follow them.
        announce(work, messages::kLoadingSelectionSet, timeofday(work.clock));
        s.selflag.assign(static_cast<std::size_t>(s.filecnt) + 1, 0);
        // A file that ends before its selection bytes do cannot say who is selected.
        if (!loadselectionbytes(work, extra + 2)) {
            s.selflag.assign(static_cast<std::size_t>(s.filecnt) + 1, 0);
            s.slctcnt = 0;
            db.openok = false;
            result = invalid(work, messages::kInvalidSelect, fnames::kSelectFile);
        }
    }
    work.display.showselection();
    work.display.clear();
    return result;
}

Result setupselection(const Work& work) {
    auto& db = work.db;
    auto& s = work.sel;
    if (Result opened = opennamefile(work); !opened) return opened;
    // Told, but the caller goes on to the build, which finds no one selected.
    if (db.indivcount == 0) {
        work.display.tell(Failure::about(messages::kNoIndividuals, fnames::kNameFile));
        return {};
    }
    if (Result opened = openmiscfile(work); !opened) return opened;
    if (s.exportbase == base::kSelectFile) {
        if (Result opened = openselectfile(work); !opened) return opened;
        if (Result loaded = loadselectfile(work); !loaded) return loaded;
    }
    work.display.show(messages::kInitializing.column, messages::kInitializing.text);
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
        if (Result opened = openrelfile(work); !opened) return opened;
        s.slctcnt = 0;
        if (!walkrellists(work.db, work.sel)) {
            db.openok = false;
            return invalid(work, messages::kInvalidWork, fnames::kRelFile);
        }
    }
    closefiles(work.db);
    work.display.showselection();
    if (s.slctcnt != 0) work.display.clear();
    db.openok = true;
    return {};
}

}  // namespace ttafel::database
