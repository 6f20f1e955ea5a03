#pragma once
// A command's output written to the file -o names.
#include <iosfwd>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace ttafel::commands {

// Puts the bytes in place of the file at `path`, whole or not at all: until
// they are all written and flushed the old file stays as it was, and after
// a failure it still does. False, with a message naming the file and the
// system's reason, when they could not be written.
bool replacefile(platform::FileSystem& disk, const std::string& path, std::string_view bytes,
                 std::string_view prefix, std::ostream& err);
// The same through a replacement already begun for `path`, for output that
// depends on where it goes.
bool replacefile(platform::Replacement& file, const std::string& path, std::string_view bytes,
                 std::string_view prefix, std::ostream& err);

}  // namespace ttafel::commands
