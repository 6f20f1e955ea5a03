// The records of any GEDCOM bytes (after one byte of options) read ahead on
// threads in pieces give the records, in the order of the file, and the
// findings that the file read record by record on one thread gives. The options byte is
// that of gedcom_pieces (bit 0 a malformed line stops the reading, bits 1-2
// the records read before the threads start, 3-6 the piece size), and bit 7
// the threads: two (a cutting and a reading one) or five.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "gedcom/read_ahead.h"
#include "platform/threads.h"

namespace {

using namespace ttafel::gedcom;

// A record as text: where it starts, its cross-reference, what its bytes
// show and what the import keeps of it.
std::string described(const ReadRecord& r) {
    std::string text = std::to_string(static_cast<int>(r.kind)) + " " + std::to_string(r.line) + " @" +
                       std::string(r.xref) + "@ " + std::to_string(r.textbytes.utf8) + " " +
                       std::to_string(r.textbytes.notutf8) + " " + std::to_string(r.textbytes.firstnotutf8line);
    if (r.kind == ReadRecord::Kind::Individual) {
        text += " " + std::string(r.surname) + "/" + std::string(r.given) + "/" + std::string(r.birthplace) + "/" +
                r.sex + std::to_string(r.year) + "/" + std::to_string(r.lostcharacters);
        for (std::string_view s : r.spouses) text += " FAMS " + std::string(s);
        for (std::string_view s : r.parents) text += " FAMC " + std::string(s);
        for (const std::string& s : r.reports) text += " " + s;
    }
    for (const FamilyMember& m : r.members)
        text += " " + std::to_string(static_cast<int>(m.role)) + std::to_string(m.line) + std::string(m.pointer);
    return text;
}

std::string described(const GedcomReading& r) {
    std::string text;
    for (const auto& p : r.skipped)
        text += "skipped " + std::to_string(p.line) + ": " + p.text + "\n";
    for (const auto& p : r.joined)
        text += "joined " + std::to_string(p.line) + ": " + p.text + "\n";
    return text + std::to_string(r.skippedlines) + (r.complete ? " complete" : "") +
           (r.stopped ? " stopped" : "") + " " + r.fatal;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const bool stop = (data[0] & 1) != 0;
    ReadAheadSizes sizes;
    sizes.readhere = (data[0] >> 1) & 3;
    sizes.piecesize = std::size_t{1} << ((data[0] >> 3) & 15);  // 1 byte to 32 KiB
    sizes.restbatch = 2;
    sizes.bytesperreader = 1;
    ttafel::platform::ThreadBudget threads((data[0] & 0x80) != 0 ? 5 : 2);
    const std::string file(reinterpret_cast<const char*>(data + 1), size - 1);

    // Read here, or ahead on threads.
    const auto readall = [&](ttafel::platform::ThreadBudget* budget, std::vector<std::string>& records) {
        std::istringstream in(file);
        GedcomReader reader(in, stop);
        std::vector<GedcomLine> header;
        if (reader.nextrecord(header)) records.push_back(std::to_string(header[0].number) + " @" +
                                                         std::string(header[0].xref) + "@");
        ReadAhead ahead(reader, stop, Charset::Utf8, file.size(), budget, sizes);
        while (const ReadRecord* r = ahead.next()) records.push_back(described(*r));
        return described(ahead.finish());
    };
    std::vector<std::string> whole, ahead;
    const std::string wholereading = readall(nullptr, whole);
    const std::string aheadreading = readall(&threads, ahead);
    if (ahead != whole || aheadreading != wholereading ||
        threads.free() != ((data[0] & 0x80) != 0 ? 5u : 2u))
        std::abort();
    return 0;
}
