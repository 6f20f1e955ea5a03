// The records of any GEDCOM bytes (after one byte of options) read ahead on
// threads in pieces give the records, in the order of the file, and the
// findings that the file read whole on one thread gives. The options byte is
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

// A record as text: where it starts, its cross-reference and its texts.
std::string described(int line, std::string_view xref, std::string_view texts) {
    return std::to_string(line) + " @" + std::string(xref) + "@ " + std::string(texts);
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

    std::vector<std::string> whole, ahead;
    std::string wholereading, aheadreading;
    {
        std::istringstream in(file);
        GedcomReader reader(in, stop);
        std::vector<GedcomLine> record;
        while (reader.nextrecord(record))
            whole.push_back(described(record[0].number, record[0].xref, reader.recordtexts()));
        wholereading = described(reader.reading());
    }
    {
        std::istringstream in(file);
        GedcomReader reader(in, stop);
        std::vector<GedcomLine> header;
        if (reader.nextrecord(header))
            ahead.push_back(described(header[0].number, header[0].xref, reader.recordtexts()));
        ReadAhead records(reader, stop, Charset::Utf8, file.size(), &threads, sizes);
        while (const ReadRecord* r = records.next())
            ahead.push_back(
                described(r->line, r->xref, std::string_view(r->texts.data(), r->texts.size())));
        aheadreading = described(records.finish());
    }
    if (ahead != whole || aheadreading != wholereading ||
        threads.free() != ((data[0] & 0x80) != 0 ? 5u : 2u))
        std::abort();
    return 0;
}
