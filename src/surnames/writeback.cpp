#include "surnames/writeback.h"

#include <cstdint>
#include <string>

#include "database/database_state.h"
#include "database/failure.h"
#include "database/records.h"
#include "forms/form_reader.h"
#include "forms/form_state.h"
#include "forms/frames.h"
#include "forms/status_line.h"
#include "platform/handover_block.h"
#include "platform/key_codes.h"
#include "platform/keyboard.h"
#include "platform/messages.h"
#include "platform/text.h"
#include "settings/settings_areas.h"
#include "surnames/names.h"
#include "surnames/surname_table.h"

namespace ttafel::surnames {

namespace {

constexpr platform::Message kUpdateQuestion{15, "Update NAME File with Interest Level Changes? (Y/N)"};
constexpr platform::Message kProcessing{30, "Processing Entry #"};
constexpr platform::Message kNotUpdated{8, "Unable to update NAME File at individual #"};

// Puts the level bits `levelmask` of `flags` into individual n's intflags, in
// the record as the file holds it now (another program of the suite, or another
// run of this one, may have changed it since the build), and writes the record
// back whole. Only that byte differs from the record as read, so even a write
// that stops partway leaves every other byte as it was.
bool putlevel(database::DatabaseFiles& db, int n, int levelmask, int flags) {
    return database::updateindividual(db, n, [&](database::NameRecord& record) {
        record.setintflags((record.intflags() & ~levelmask) | (flags & levelmask));
    });
}

// Writes entry i's changed levels, the latest end first, clearing each change
// mark once its record is written. Returns the individual whose record could
// not be updated, or 0.
int writeentry(database::DatabaseFiles& db, SurnameTable& table, int i) {
    struct End {
        int changed;
        int level;
        int indiv;
    };
    const End ends[] = {{tflag::kDilChanged, tflag::kDil, table.lateindiv[i]},
                        {tflag::kAilChanged, tflag::kAil, table.earlyindiv[i]}};
    for (const End& end : ends) {
        if ((table.tflags[i] & end.changed) == 0) continue;
        if (!putlevel(db, end.indiv, end.level, table.tflags[i])) return end.indiv;
        table.tflags[i] = static_cast<std::int16_t>(table.tflags[i] & ~end.changed);
    }
    return 0;
}

// Writes the entries in table order until all are written or Esc is pressed.
// A record that cannot be updated stops the writing; its change and every later
// one stay pending.
void writelevels(const forms::Screen& screen, const database::Work& work, SurnameTable& table) {
    for (int i = 1; i <= table.NS; ++i) {
        if (int failed = writeentry(work.db, table, i)) {
            work.display.tell({kNotUpdated.column, platform::naming(kNotUpdated, numtext(failed)),
                               fnames::kNameFile, "cannot be written"});
            return;
        }
        if (auto key = screen.keyboard.poll()) {
            if (key->code == keys::kEsc) break;
            forms::statusmessage(screen, kProcessing.column,
                                 std::string(kProcessing.text) + numtext(i));
        }
    }
    table.changespending = false;
}

void restoremainscreen(const settings::Setup& setup) {
    setup.form.rowoffset = 0;
    forms::clearframe(setup, forms::kHeaderBox);
    forms::showform(setup, forms::start::headerwhole);
    settings::showheader(setup);
    forms::colorpair(setup, 1);
    forms::clearstatus(setup);
    forms::frameboxes(setup, false);
    setup.form.rowoffset = 0;
}

bool userwantsupdate(const forms::Screen& screen) {
    forms::colorpair(screen, 1);
    forms::statusmessage(screen, kUpdateQuestion);
    const platform::Key key = forms::waitforkey(screen);
    return !key.extended() && upchar(std::string(1, static_cast<char>(key.code))) == "Y";
}

}  // namespace

void writeback(const Names& names) {
    if (names.table.changespending && userwantsupdate(names))
        writelevels(names, names, names.table);
    restoremainscreen(names);
}

}  // namespace ttafel::surnames
