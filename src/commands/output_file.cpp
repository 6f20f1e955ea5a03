/*
 * Writes a command's output over a file through a replacement that is first written, then
 * committed, and reports a failure in one line.
 */
#include "commands/output_file.h"

#include <ostream>

#include "platform/text_forms.h"

namespace ttafel::commands {

bool replacefile(platform::FileSystem& disk, const std::string& path, std::string_view bytes,
                 std::string_view prefix, std::ostream& err) {
    return replacefile(*disk.openreplacement(path), path, bytes, prefix, err);
}

bool replacefile(platform::Replacement& file, const std::string& path, std::string_view bytes,
                 std::string_view prefix, std::ostream& err) {
    // commit runs only after a write that succeeded, so a partial text is never put in place.
    if (file.write(bytes) && file.commit()) return true;
    err << prefix << printable(path) << ": cannot write: " << file.problem() << '\n';
    return false;
}

}  // namespace ttafel::commands
