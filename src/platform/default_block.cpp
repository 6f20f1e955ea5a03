#include "platform/default_block.h"

#include "platform/text.h"

namespace ttafel {

HandoverBlock defaultblock() {
    HandoverBlock b;
    b.tonefreq = 800;
    b.tonedur = 2;
    b.spareint = 0;
    // Code page 437 double-line box: corners and edges.
    b.framechars = "\xC9\xCD\xBB\xBA\xBA\xC8\xCD\xBC";
    // Every pair has colours of its own, so no two roles look alike.
    // Pair:      -  1   2   3   4   5   6  7  8  9 10  11
    b.fgcolor = {7, 7, 10, 13, 11, 15, 14, 0, 0, 0, 3, 15};
    b.bgcolor = {1, 1, 1, 1, 1, 4, 1, 7, 3, 2, 1, 1};
    // pstring[0]: setup 1, printer byte 0, width 80, length 66. Lines end in CR LF,
    // pages in a form feed.
    b.pstring = {std::string("\x01\x00\x50\x42", 4), "", "", "\r\n", "\f", ""};
    b.fname.assign(16, std::string(14, ' '));
    b.fname[fnames::kPrinterDest] = "LPT1:";
    b.fname[fnames::kSetupTable] = fitted("PRINTER.TBL", 14);
    b.fname[fnames::kNameFile] = fitted("DEMO.NAM", 14);
    b.fname[fnames::kMiscFile] = fitted("DEMO.MSC", 14);
    b.fname[fnames::kIndexFile] = fitted("DEMO.IDX", 14);
    b.fname[fnames::kSelectFile] = fitted("DEMO.SEL", 14);
    b.fname[fnames::kRelFile] = fitted("DEMO.REL", 14);
    b.fname[fnames::kTtafelFile] = fitted("DEMO.TT", 14);
    b.sparearr = {"", "", "", ""};
    return b;
}

}  // namespace ttafel
