#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/files.h"

namespace ttafel {

// The nine values the suite's programs hand each other, by position.
// Arrays keep index 0 even where the program counts from 1; every text keeps its
// own width, and the spare values travel back exactly as they came.
struct HandoverBlock {
    std::int16_t tonefreq = 0;  // error tone in hertz; 0 means the block is empty
    std::int16_t tonedur = 0;   // error tone length in clock ticks
    std::int16_t spareint = 0;
    std::string framechars;     // 8 frame characters: corners and edges
    std::vector<std::int16_t> fgcolor;  // foreground of colour pairs 1-11
    std::vector<std::int16_t> bgcolor;  // background of colour pairs 1-11
    std::vector<std::string> pstring;   // [0] packed printer bytes, [1]-[5] control strings
    std::vector<std::string> fname;     // device and file names
    std::vector<std::string> sparearr;

    bool operator==(const HandoverBlock&) const = default;
};

// Indices of `fname` that this program uses.
namespace fnames {
inline constexpr int kPrinterDest = 0;
inline constexpr int kSetupTable = 1;
inline constexpr int kNameFile = 2;
inline constexpr int kMiscFile = 4;
inline constexpr int kIndexFile = 7;
inline constexpr int kSelectFile = 9;
inline constexpr int kRelFile = 14;
inline constexpr int kTtafelFile = 15;
}  // namespace fnames

// Bytes of pstring[0], counted from 0.
namespace pstring0 {
inline constexpr int kSetup = 0;
inline constexpr int kPrinterByte = 1;
inline constexpr int kWidth = 2;
inline constexpr int kLength = 3;
}  // namespace pstring0

// The smallest sizes this program relies on; a block with less is refused.
inline constexpr std::size_t kFrameChars = 8;
inline constexpr std::size_t kColourPairs = 11;
inline constexpr std::size_t kPstrings = 6;
inline constexpr std::size_t kFnames = 16;

// The block's file form: a first line naming the format, then one line per value
// in block order, each starting with the value's name:
//
//   VELMORA HAND-OVER BLOCK 1
//   tonefreq 800
//   tonedur 2
//   spareint 0
//   framechars "\xc9\xcd\xbb\xba\xba\xc8\xcd\xbc"
//   fgcolor 0 7 15 ...          (every element from index 0)
//   bgcolor 0 1 1 ...
//   pstring "\x00\x00\x50\x42" "" ...
//   fname "LPT1:" "PRINTER.TBL" ...
//   sparearr "" ...
//
// Integers are decimal, -32768 to 32767. Texts are in double quotes; a byte
// outside printable ASCII, a quote and a backslash are written as \xNN.
std::string formatblock(const HandoverBlock& block);

struct BlockError {
    int line;             // 1-based line of the file, 0 for the file as a whole
    std::string message;  // what is wrong, in plain words
};

std::variant<HandoverBlock, BlockError> parseblock(std::string_view text);

}  // namespace ttafel

namespace ttafel {

// The block file as a program of the suite finds it at start-up.
struct BlockFile {
    enum class Status {
        kRead,     // `block` holds the file's values
        kMissing,  // there is no block file
        kFailed,   // the file could not be read or is damaged; `problem` says how
    };
    Status status = Status::kMissing;
    HandoverBlock block;
    std::string problem;  // "cannot read the hand-over block <path>: <reason>", or the damage
};

// Reads and parses the block file at `path` (usually platform::blockpath())
// of `files`.
BlockFile readblockfile(platform::FileSystem& files, const std::string& path);

// Replaces the block file at `path` atomically by `block` in its file form.
bool writeblockfile(const std::string& path, const HandoverBlock& block);

}  // namespace ttafel
