#include "settings/file_names.h"

#include <string>

#include "forms/field_editor.h"
#include "forms/form_reader.h"
#include "forms/form_state.h"
#include "forms/status_line.h"
#include "platform/handover_block.h"
#include "platform/key_codes.h"
#include "platform/messages.h"
#include "platform/text.h"
#include "settings/settings_areas.h"
#include "settings/setup.h"

namespace ttafel::settings {

namespace {

constexpr platform::Message kChangeFiles{24, "Change FILE Names, then Press F1"};

// The window over the six file-name fields, starting on NFS.
constexpr forms::EditArea kFileNamesArea = forms::fieldarea(forms::start::filenames);

// Reads the next file-name field into `stored`, fitted to the element's own
// width. True when the text differed from what was stored: a whole-text
// comparison, so an element whose width is not the field's always differs.
bool takename(const forms::Screen& screen, std::string& stored) {
    forms::readfield(screen);
    const std::string& typed = screen.form.fieldvalue;
    const bool changed = typed != stored;
    if (changed) stored = fitted(typed, stored.size());
    return changed;
}

}  // namespace

FileNameChanges changefilenames(const Setup& setup, HandoverBlock& handed) {
    forms::statusmessage(setup, kChangeFiles);
    forms::editwindow(setup, kFileNamesArea);
    if (setup.form.exitkey == keys::kEsc) return {};
    forms::positionform(setup, forms::start::mainwhole);
    forms::colorpair(setup, 1);
    forms::clearstatus(setup);
    auto& fname = handed.fname;
    FileNameChanges changes;
    changes.namefile = takename(setup, fname[fnames::kNameFile]);
    takename(setup, fname[fnames::kMiscFile]);
    takename(setup, fname[fnames::kIndexFile]);
    takename(setup, fname[fnames::kRelFile]);
    changes.selectfile = takename(setup, fname[fnames::kSelectFile]);
    takename(setup, fname[fnames::kTtafelFile]);
    return changes;
}

}  // namespace ttafel::settings
