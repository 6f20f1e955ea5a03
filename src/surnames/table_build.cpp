#include "surnames/table_build.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "database/database_state.h"
#include "database/failure.h"
#include "database/open_files.h"
#include "database/records.h"
#include "forms/prompts.h"
#include "forms/status_line.h"
#include "platform/handover_block.h"
#include "platform/key_codes.h"
#include "platform/keyboard.h"
#include "platform/messages.h"
#include "platform/text.h"
#include "surnames/group_surname.h"
#include "surnames/names.h"
#include "surnames/soundex.h"
#include "surnames/surname_table.h"

namespace ttafel::surnames {

namespace {

constexpr platform::Message kNoneSelected{27, "No Individuals Selected..."};
constexpr platform::Message kNotSurnameFirst{17, "Primary Sort field for INDEX must be Surname..."};
constexpr platform::Message kAskMaximum{17, "Enter Maximum Number of Surnames to Record:"};
constexpr platform::Message kAskLevel{21, "Minimum Interest Level to Record (0-3)"};
constexpr platform::Message kAskGroupSize{17, "Enter Minimum Size Surname Group to Record:"};
constexpr platform::Message kBuilding{27, "Building Surname Info Table"};
constexpr int kProgressColumn = 18;
constexpr int kTableFullColumn = 17;
constexpr int kCountColumn = 22;
constexpr int kHighestLevel = 3;
constexpr int kNoYear = 9999;  // grpearlyyear while the group has no earliest

database::Result openfiles(const database::Work& work) {
    if (auto opened = database::opennamefile(work); !opened) return opened;
    if (auto whole = database::namefilewhole(work); !whole) return whole;
    if (auto opened = database::openmiscfile(work); !opened) return opened;
    return database::openindexfile(work);
}

// Tells why the build cannot be made, and gives it back.
database::Result cannotbuild(const database::Work& work, const platform::Message& m) {
    return database::fail(work, database::Failure::about(m, fnames::kNameFile));
}

// Replaces the table by an empty one with room for maxsurnames entries.
void discardtable(SurnameTable& table) {
    const auto size = static_cast<std::size_t>(std::max(table.maxsurnames, 0) + 4);
    for (auto* array : {&table.earlyindiv, &table.lateindiv, &table.RCNT, &table.tflags,
                        &table.sdxkey, &table.seq}) {
        array->assign(size, 0);
    }
    table.NS = 0;
}

// The maximum, once given, replaces the old table by an empty one.
void takemaximum(SurnameTable& table, int maxsurnames) {
    table.maxsurnames = maxsurnames;
    discardtable(table);
}

// A level above 0 records groups of every size.
void takelevel(SurnameTable& table, int minlevel) {
    table.minlevel = std::clamp(minlevel, 0, kHighestLevel);
    if (table.minlevel > 0) table.mingroup = 1;
}

// Asks for the three limits.
bool asklimits(const forms::Screen& screen, SurnameTable& table) {
    const auto maximum = forms::numericprompt(screen, kAskMaximum, table.maxsurnames);
    forms::colorpair(screen, 1);
    if (!maximum) return false;
    takemaximum(table, forms::truncatednumber(*maximum));

    forms::statusmessage(screen, kAskLevel);
    const int key = forms::waitkey(screen);
    if (key == keys::kEsc) return false;
    takelevel(table, key >= '0' && key <= '9' ? key - '0' : 0);
    if (table.minlevel > 0) return true;
    const auto groupsize = forms::numericprompt(screen, kAskGroupSize, table.mingroup);
    forms::colorpair(screen, 1);
    if (!groupsize) return false;
    table.mingroup = forms::truncatednumber(*groupsize);
    return true;
}

// The INDEX walk: groups the selected individuals by surname and records
// every group that passes the limits.
class TableWalk {
  public:
    TableWalk(const forms::Screen& screen, database::DatabaseFiles& db,
              const database::Selection& sel, SurnameTable& table)
        : screen_(screen), db_(db), sel_(sel), table_(table) {}

    // True when a surname found no room in the table.
    bool run() {
        forms::statusmessage(screen_, kBuilding);
        table_.curseq = 1;
        table_.NS = 0;
        table_.changespending = false;
        table_.deltoggle = true;
        for (int j = 1; j <= db_.entrycount; ++j) {
            const auto n = database::readindexentry(db_, j);
            if (n && selected(*n)) take(*n);
            if (db_.readfailed()) return false;
            const bool escaped = pollkeyboard(j);
            if (table_.NS >= table_.maxsurnames) {
                forms::tell(screen_,
                            {kTableFullColumn,
                             "Exceeded Surname Table Size at sequence #" + numtext(j) + "..."});
                grpcount_ = 0;  // the open group is dropped
                return true;
            }
            if (escaped) break;
        }
        if (grpcount_ > 0) closegroup();
        return false;
    }

  private:
    // An INDEX entry outside the selection table is not selected.
    bool selected(int n) const {
        const auto& selflag = sel_.selflag;
        return n >= 1 && n < static_cast<int>(selflag.size()) && selflag[n] != 0;
    }

    // True on Esc; any other key shows how far the walk has come.
    bool pollkeyboard(int j) {
        const auto key = screen_.keyboard.poll();
        if (!key) return false;
        if (key->code == keys::kEsc) return true;
        forms::statusmessage(
            screen_, kProgressColumn,
            "Processing Sequence #" + numtext(j) + " (" + numtext(table_.NS) + " Table entries)");
        return false;
    }

    // Individual n, whose NAME record cannot be read, is not taken.
    void take(int n) {
        const auto rec = database::viewindividual(db_, n);
        if (!rec) return;
        // Compared in place, without a string for every individual.
        const database::NameView grouping = groupingrecord(db_, n, *rec);
        const std::string_view surname = grouping.surnameview();
        if (groupsopened_ == 0 || surname != prevsurname_) {
            if (groupsopened_ != 0) closegroup();
            opengroup(surname);
        }
        const int y = rec->year();
        const int flags = rec->intflags();
        // The earliest is the first with the smallest year above 0; an
        // undated first individual stands in until a dated one comes.
        if (y < grpearlyyear_ && (y > 0 || grpcount_ == 0)) {
            grpearlyyear_ = y == 0 ? kNoYear : y;
            grpearly_ = n;
            grpflags_ = (grpflags_ & ~tflag::kAil) | (flags & tflag::kAil);
        }
        // The latest is the last with the largest year. A group whose years
        // are all negative takes its last individual with the largest of them,
        // so that no entry is left without a latest individual.
        if (y >= grplateyear_ || grplate_ == 0) {
            grplateyear_ = y;
            grplate_ = n;
            grpflags_ = (grpflags_ & ~tflag::kDil) | (flags & tflag::kDil);
        }
        ++grpcount_;
    }

    void opengroup(std::string_view surname) {
        prevsurname_.assign(surname);
        ++groupsopened_;
        grpearly_ = 0;
        grplate_ = 0;
        grpearlyyear_ = kNoYear;
        grplateyear_ = 0;
        grpflags_ = 0;
    }

    // A group whose surname holds no letter is left out as well.
    void closegroup() {
        if (passeslimits()) {
            const std::string code = surnamesoundex(prevsurname_);
            if (code != kNoLetterCode) record(soundexkey(code));
        }
        grpcount_ = 0;
    }

    // The interest filter sees the group's own AIL, before record() may
    // replace it by the DIL.
    bool passeslimits() const {
        const int ail = (grpflags_ & tflag::kAil) >> 2;
        const int dil = grpflags_ & tflag::kDil;
        if (ail < table_.minlevel && dil < table_.minlevel) return false;
        return grpcount_ >= table_.mingroup;
    }

    void record(int key) {
        int flags = grpflags_;
        if (grpearly_ == 0) {
            // No individual qualified as earliest: the latest stands for both ends.
            grpearly_ = grplate_;
            flags = (flags & ~tflag::kAil) | ((flags & tflag::kDil) << 2);
        }
        if (grplateyear_ <= 0) flags |= tflag::kUndated;
        const int i = ++table_.NS;
        table_.earlyindiv[i] = static_cast<std::int16_t>(grpearly_);
        table_.lateindiv[i] = static_cast<std::int16_t>(grplate_);
        table_.RCNT[i] = static_cast<std::int16_t>(grpcount_);
        table_.tflags[i] = static_cast<std::int16_t>(flags);
        table_.seq[i] = static_cast<std::int16_t>(i);
        table_.sdxkey[i] = static_cast<std::int16_t>(key);
    }

    const forms::Screen& screen_;
    database::DatabaseFiles& db_;
    const database::Selection& sel_;
    SurnameTable& table_;

    // The group being collected.
    std::string prevsurname_;
    int grpcount_ = 0;
    int grpearly_ = 0;  // individual numbers; 0 none yet
    int grpearlyyear_ = kNoYear;
    int grplate_ = 0;
    int grplateyear_ = 0;
    int grpflags_ = 0;  // tflags bits under construction
    int groupsopened_ = 0;
};

// The files open and the INDEX in surname order; otherwise told.
database::Result readytobuild(const forms::Screen& screen, const database::Work& work) {
    forms::colorpair(screen, 1);
    if (work.sel.slctcnt == 0) return cannotbuild(work, kNoneSelected);
    if (auto opened = openfiles(work); !opened) return opened;
    forms::colorpair(screen, 1);
    if (!work.db.surnamefirst) return cannotbuild(work, kNotSurnameFirst);
    return {};
}

// The walk within the limits set, and its count shown.
Built walkindex(const forms::Screen& screen, const database::Work& work, SurnameTable& table) {
    const bool full = TableWalk(screen, work.db, work.sel, table).run();
    // A table built without some of its individuals would be wrong: none is kept.
    if (work.db.readfailed()) {
        table.NS = 0;
        return {database::readfailure(work)};
    }
    database::closefiles(work.db);
    forms::statusmessage(screen, kCountColumn,
                         "Surname Table contains" + numberout(table.NS) + "entries...");
    forms::waitkey(screen);
    return {{}, full};
}

}  // namespace

void buildtable(const Names& names) {
    if (readytobuild(names, names) && asklimits(names, names.table))
        walkindex(names, names, names.table);
}

Built buildtable(const Names& names, const BuildLimits& limits) {
    if (auto ready = readytobuild(names, names); !ready) return {ready};
    takemaximum(names.table, limits.maxsurnames);
    takelevel(names.table, limits.minlevel);
    if (names.table.minlevel == 0) names.table.mingroup = limits.mingroup;
    return walkindex(names, names, names.table);
}

}  // namespace ttafel::surnames
