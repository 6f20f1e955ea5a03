#pragma once
// Readable text of the suite's files: header values, each record's fields,
// interest levels, selection bytes and lists. Texts are shown as UTF-8 in double
// quotes, with bytes that have no printable form as \xNN.
#include <string>
#include <string_view>

#include "gedcom/database_writer.h"

namespace ttafel::dbtool {

enum class FileKind { Name, Misc, Index, Select, Rel, Setup, Unknown };

// The kind a file's first bytes show; a printer setup table has no signature
// and is recognised by a "PRINT" tag in one of its setup records.
FileKind detectkind(const gedcom::Bytes& bytes);
// "name", "misc", "index", "select", "rel", "setup"; Unknown otherwise.
FileKind kindnamed(std::string_view name);

std::string dumpfile(const gedcom::Bytes& bytes, FileKind kind);

}  // namespace ttafel::dbtool
