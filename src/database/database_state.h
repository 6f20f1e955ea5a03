#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/files.h"

namespace ttafel::database {

// The database and work files while a function has them open, and the values
// their open routines leave behind.
struct DatabaseFiles {
    std::unique_ptr<platform::RecordFile> namefile;
    std::unique_ptr<platform::RecordFile> miscfile;
    std::unique_ptr<platform::RecordFile> indexfile;
    std::unique_ptr<platform::RecordFile> relfile;
    std::unique_ptr<platform::RecordFile> selectfile;

    bool openok = false;
    int indivcount = 0;
    bool marriedidx = false;
    int entrycount = 0;
    int idxhdrrecs = 0;
    bool surnamefirst = true;
    int lastlist = 0;
    std::array<std::uint8_t, 6> dbstamp{};  // the NAME header's stamp: the reference

    // The fname index of a file whose record read failed (the file could not
    // be read, as opposed to not holding the record), or -1. Set by the record
    // reads; opennamefile and readfailure clear it.
    int unreadable = -1;
    bool readfailed() const { return unreadable >= 0; }
};

// Values of exportbase: which individuals the surname table is built from.
namespace base {
inline constexpr int kNone = 0;
inline constexpr int kFullFile = 1;
inline constexpr int kSelectFile = 2;
inline constexpr int kRelFile = 3;
}  // namespace base

// The export base and the selection table.
struct Selection {
    int exportbase = 0;              // 0 none, 1 Full File, 2 Select File, 3 Relative File
    std::vector<std::int16_t> selflag;  // by individual number; element 0 unused
    int slctcnt = 0;
    int filecnt = 0;
};

}  // namespace ttafel::database
