#include "surnames/writeback.h"

#include <cstdint>
#include <string>

#include "database/database_state.h"
#include "database/records.h"
#include "forms/form_reader.h"
#include "forms/form_state.h"
#include "forms/frames.h"
#include "forms/status_line.h"
#include "platform/key_codes.h"
#include "platform/keyboard.h"
#include "platform/text.h"
#include "settings/settings_areas.h"
#include "surnames/names.h"
#include "surnames/surname_table.h"

namespace ttafel::surnames {

namespace {

constexpr forms::Message kUpdateQuestion{15, "Update NAME File with Interest Level Changes? (Y/N)"};
constexpr forms::Message kProcessing{30, "Processing Entry #"};
constexpr forms::Message kNotUpdated{8, "Unable to update NAME File at individual #"};

// Puts the level bits `levelmask` of `flags` into individual n's intflags, in
// the record as the file holds it now (another program of the suite, or another
// run of this one, may have changed it since the build), and writes the record
// back whole. Only that byte differs from the record as read, so even a write
// that stops partway leaves every other byte as it was.
bool putlevel(const Names& names, int n, int levelmask, int flags) {
    return database::updateindividual(names.db, n, [&](database::NameRecord& record) {
        record.setintflags((record.intflags() & ~levelmask) | (flags & levelmask));
    });
}

// Writes entry i's changed levels, the latest end first, clearing each change
// mark once its record is written. Returns the individual whose record could
// not be updated, or 0.
int writeentry(const Names& names, int i) {
    auto& table = names.table;
    struct End {
        int changed;
        int level;
        int indiv;
    };
    const End ends[] = {{tflag::kDilChanged, tflag::kDil, table.lateindiv[i]},
                        {tflag::kAilChanged, tflag::kAil, table.earlyindiv[i]}};
    for (const End& end : ends) {
        if ((table.tflags[i] & end.changed) == 0) continue;
        if (!putlevel(names, end.indiv, end.level, table.tflags[i])) return end.indiv;
        table.tflags[i] = static_cast<std::int16_t>(table.tflags[i] & ~end.changed);
    }
    return 0;
}

// Writes the entries in table order until all are written or Esc is pressed.
// A record that cannot be updated stops the writing; its change and every later
// one stay pending.
void writelevels(const Names& names) {
    auto& table = names.table;
    for (int i = 1; i <= table.NS; ++i) {
        if (int failed = writeentry(names, i)) {
            forms::colorpair(names, 1);
            forms::statusmessage(names, kNotUpdated.column,
                                 std::string(kNotUpdated.text) + numtext(failed) + "...");
            forms::waitkey(names);
            return;
        }
        if (auto key = names.keyboard.poll()) {
            if (key->code == keys::kEsc) break;
            forms::statusmessage(names, kProcessing.column,
                                 std::string(kProcessing.text) + numtext(i));
        }
    }
    table.changespending = false;
}

void restoremainscreen(const Names& names) {
    names.form.rowoffset = 0;
    forms::clearframe(names, forms::kHeaderBox);
    forms::showform(names, forms::start::headerwhole);
    settings::showheader(names);
    forms::colorpair(names, 1);
    forms::clearstatus(names);
    forms::frameboxes(names, false);
    names.form.rowoffset = 0;
}

bool userwantsupdate(const Names& names) {
    forms::colorpair(names, 1);
    forms::statusmessage(names, kUpdateQuestion);
    const platform::Key key = forms::waitforkey(names);
    return !key.extended() && upchar(std::string(1, static_cast<char>(key.code))) == "Y";
}

}  // namespace

void writeback(const Names& names) {
    if (names.table.changespending && userwantsupdate(names)) writelevels(names);
    restoremainscreen(names);
}

}  // namespace ttafel::surnames
