// The MISC file's open routine and its record reads over any file, after a
// good NAME file: the open succeeds exactly for a header with "M" and the NAME
// file's stamp, a failure is told on the status line, and a MISC pointer gives
// exactly the record the file holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "database/open_files.h"
#include "database/records.h"
#include "fuzz_program.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ttafel;
    namespace misc = database::layout::misc;
    const std::string raw(reinterpret_cast<const char*>(data), size);
    fuzzing::FuzzProgram fp;
    fp.putfile(fnames::kNameFile, fuzzing::nameheader(0));
    fp.putfile(fnames::kMiscFile, raw);
    auto& db = fp.prog.db;

    database::opennamefile(fp.prog);
    database::openmiscfile(fp.prog);

    const bool good = raw.size() >= misc::kRecordLength && raw[0] == 'M' &&
                      raw.compare(misc::kStamp, fuzzing::kStamp.size(), fuzzing::kStamp) == 0;
    if (db.openok != good) std::abort();
    if (!db.openok) {
        if (fp.waits != 1) std::abort();
        return 0;
    }
    const int records = static_cast<int>(raw.size() / misc::kRecordLength);
    for (int p = -1; p <= records + 1; ++p) {
        fuzzing::checkrecord<misc::kRecordLength>([&] { return database::readmisc(db, p); }, raw,
                                                  p + 1, p >= 1);
    }
    return 0;
}
