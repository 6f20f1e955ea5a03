// The open routines of the relative and the select work file and their record
// reads over any file (the first input byte chooses the file), after a good
// NAME file: the relative work file opens exactly for a "W", type 3 header
// with the NAME file's stamp and a second record, the select work file for
// any file that exists; a failure is told on the status line, and every read
// gives exactly the record the file holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "database/open_files.h"
#include "database/records.h"
#include "fuzz_program.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ttafel;
    namespace layout = database::layout;
    fuzzing::InputReader in(data, size);
    const bool relative = in.byte() % 2 == 0;
    const std::string_view raw = in.rest();
    fuzzing::FuzzProgram fp;
    fp.putfile(fnames::kNameFile, fuzzing::nameheader(0));
    fp.putfile(relative ? fnames::kRelFile : fnames::kSelectFile, raw);
    auto& db = fp.prog.db;

    database::opennamefile(fp.prog);
    if (relative) {
        database::openrelfile(fp.prog);
        const bool good =
            raw.size() >= 2 * layout::rel::kRecordLength && raw[0] == 'W' &&
            raw[1] == layout::rel::kType &&
            raw.compare(layout::work::kStamp, fuzzing::kStamp.size(), fuzzing::kStamp) == 0;
        if (db.openok != good) std::abort();
    } else {
        database::openselectfile(fp.prog);
        if (!db.openok) std::abort();
    }
    if (!db.openok) {
        if (fp.waits != 1) std::abort();
        return 0;
    }
    const int reclen = relative ? layout::rel::kRecordLength : layout::select::kRecordLength;
    const int records = static_cast<int>(raw.size()) / reclen;
    for (int r = -1; r <= records + 1; ++r) {
        if (relative) {
            fuzzing::checkrecord<layout::rel::kRecordLength>(
                [&] { return database::readrelrecord(db, r); }, raw, r, true);
        } else {
            fuzzing::checkrecord<layout::select::kRecordLength>(
                [&] { return database::readselectrecord(db, r); }, raw, r, true);
        }
    }
    return 0;
}
