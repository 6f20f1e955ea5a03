// The GEDCOM reader over any bytes (after one byte of options): the file cut
// into pieces after its first records, each piece read by a reader of its
// own, gives the same lines and the same findings as the file read whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "gedcom/lines.h"

namespace {

using namespace ttafel::gedcom;

// The lines of the records read, as text, and what the reading met.
struct Read {
    std::vector<std::string> lines;
    GedcomReading reading;
};

void keep(Read& read, const std::vector<GedcomLine>& record) {
    for (const GedcomLine& l : record) {
        read.lines.push_back(std::to_string(l.number) + " " + std::to_string(l.level) + " " + std::string(l.xref) +
                             "|" + std::string(l.tag) + "|" + std::string(l.value) + "|" + std::to_string(l.end));
    }
}

bool samereading(const GedcomReading& a, const GedcomReading& b) {
    const auto same = [](const std::vector<GedcomProblem>& x, const std::vector<GedcomProblem>& y) {
        if (x.size() != y.size()) return false;
        for (std::size_t i = 0; i < x.size(); ++i)
            if (x[i].line != y[i].line || x[i].text != y[i].text) return false;
        return true;
    };
    return same(a.skipped, b.skipped) && same(a.joined, b.joined) && a.skippedlines == b.skippedlines &&
           a.complete == b.complete && a.stopped == b.stopped && a.fatal == b.fatal;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const bool stop = (data[0] & 1) != 0;
    const int first = 1 + ((data[0] >> 1) & 3);                          // records read before the cutting
    const std::size_t piecesize = std::size_t{1} << ((data[0] >> 3) & 15);  // 1 byte to 32 KiB
    const std::string file(reinterpret_cast<const char*>(data + 1), size - 1);

    Read whole;
    {
        std::istringstream in(file);
        GedcomReader reader(in, stop);
        std::vector<GedcomLine> record;
        while (reader.nextrecord(record)) keep(whole, record);
        whole.reading = reader.reading();
    }
    Read pieces;
    {
        std::istringstream in(file);
        GedcomReader reader(in, stop);
        std::vector<GedcomLine> record;
        for (int n = 0; n < first && reader.nextrecord(record); ++n) keep(pieces, record);
        bool ended = false;
        if (reader.putbackrecord()) {
            pieces.reading = reader.takereading();
            GedcomPiece piece;
            PieceCut cut;
            while (!ended && (cut = reader.nextpiece(piece, piecesize)) == PieceCut::Piece) {
                GedcomReader ofpiece(std::move(piece), stop);
                while (ofpiece.nextrecord(record)) keep(pieces, record);
                pieces.reading.append(ofpiece.takereading());
                ended = pieces.reading.complete || pieces.reading.stopped;
            }
            if (!ended && cut == PieceCut::Rest)
                while (reader.nextrecord(record)) keep(pieces, record);
        }
        if (!ended) pieces.reading.append(reader.takereading());
    }
    if (pieces.lines != whole.lines || !samereading(pieces.reading, whole.reading)) std::abort();
    return 0;
}
