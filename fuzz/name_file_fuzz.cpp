// The NAME file's open routine and its individual reads and writes over any
// file: the open succeeds exactly for a header with "N" and a count of 0 or
// more, a failure is told on the status line, and an individual read gives
// exactly the record the file holds. Writing a record back as read leaves the
// file unchanged.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "database/open_files.h"
#include "database/records.h"
#include "fuzz_program.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ttafel;
    namespace name = database::layout::name;
    const std::string raw(reinterpret_cast<const char*>(data), size);
    fuzzing::FuzzProgram fp;
    fp.putfile(fnames::kNameFile, raw);
    auto& db = fp.prog.db;

    database::opennamefile(fp.prog);

    const bool good = raw.size() >= name::kRecordLength && raw[0] == 'N' &&
                      getint16(data + name::kIndivCount) >= 0;
    if (db.openok != good) std::abort();
    if (!db.openok) {
        if (fp.waits != 1) std::abort();
        return 0;
    }
    const int last =
        std::min(db.indivcount, static_cast<int>(raw.size() / name::kRecordLength) + 1);
    for (int n = 0; n <= last + 1; ++n) {
        auto read = [&] { return database::readindividual(db, n); };
        fuzzing::checkrecord<name::kRecordLength>(read, raw, n + 1, n >= 1 && n <= db.indivcount);
        if (read()) {
            // An update that changes nothing leaves the file as it was.
            if (!database::updateindividual(db, n, [](database::NameRecord&) {})) std::abort();
        }
    }
    if (fp.file(fnames::kNameFile) != std::vector<std::uint8_t>(data, data + size)) std::abort();
    return 0;
}
