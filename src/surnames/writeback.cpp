#include "surnames/writeback.h"

#include <cstdint>
#include <string>

#include "database/records.h"
#include "forms/form_reader.h"
#include "forms/frames.h"
#include "forms/status_line.h"
#include "platform/key_codes.h"
#include "platform/text.h"
#include "settings/settings_areas.h"
#include "shell/program.h"

namespace ttafel::surnames {

namespace {

constexpr forms::Message kUpdateQuestion{15, "Update NAME File with Interest Level Changes? (Y/N)"};
constexpr forms::Message kProcessing{30, "Processing Entry #"};
constexpr forms::Message kNotUpdated{8, "Unable to update NAME File at individual #"};

// Puts the level bits `levelmask` of `flags` into individual n's intflags and
// writes the record back whole. Only that byte differs from the record as read,
// so even a write that stops partway leaves every other byte as it was.
bool putlevel(Program& prog, int n, int levelmask, int flags) {
    auto record = database::readindividual(prog.db, n);
    if (!record) return false;
    record->setintflags((record->intflags() & ~levelmask) | (flags & levelmask));
    return database::writeindividual(prog.db, n, *record);
}

// Writes entry i's changed levels, the latest end first, clearing each change
// mark once its record is written. Returns the individual whose record could
// not be updated, or 0.
int writeentry(Program& prog, int i) {
    auto& table = prog.table;
    struct End {
        int changed;
        int level;
        int indiv;
    };
    const End ends[] = {{tflag::kDilChanged, tflag::kDil, table.lateindiv[i]},
                        {tflag::kAilChanged, tflag::kAil, table.earlyindiv[i]}};
    for (const End& end : ends) {
        if ((table.tflags[i] & end.changed) == 0) continue;
        if (!putlevel(prog, end.indiv, end.level, table.tflags[i])) return end.indiv;
        table.tflags[i] = static_cast<std::int16_t>(table.tflags[i] & ~end.changed);
    }
    return 0;
}

// Writes the entries in table order until all are written or Esc is pressed.
// A record that cannot be updated stops the writing; its change and every later
// one stay pending.
void writelevels(Program& prog) {
    auto& table = prog.table;
    for (int i = 1; i <= table.NS; ++i) {
        if (int failed = writeentry(prog, i)) {
            colorpair(prog, 1);
            forms::statusmessage(prog, kNotUpdated.column,
                                 std::string(kNotUpdated.text) + numtext(failed) + "...");
            forms::waitkey(prog);
            return;
        }
        if (auto key = prog.io.keyboard.poll()) {
            if (key->code == keys::kEsc) break;
            forms::statusmessage(prog, kProcessing.column,
                                 std::string(kProcessing.text) + numtext(i));
        }
    }
    table.changespending = false;
}

void restoremainscreen(Program& prog) {
    prog.form.rowoffset = 0;
    forms::clearframe(prog, forms::kHeaderBox);
    forms::showform(prog, forms::start::headerwhole);
    settings::showheader(prog);
    colorpair(prog, 1);
    forms::clearstatus(prog);
    forms::frameboxes(prog, false);
    prog.form.rowoffset = 0;
}

bool userwantsupdate(Program& prog) {
    colorpair(prog, 1);
    forms::statusmessage(prog, kUpdateQuestion);
    const platform::Key key = forms::waitforkey(prog);
    return !key.extended() && upchar(std::string(1, static_cast<char>(key.code))) == "Y";
}

}  // namespace

void writeback(Program& prog) {
    if (prog.table.changespending && userwantsupdate(prog)) writelevels(prog);
    restoremainscreen(prog);
}

}  // namespace ttafel::surnames
