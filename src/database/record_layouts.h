#pragma once
// Layouts of the suite's database and work files, as far as this program reads
// or writes them. Offsets count from 0 within a record; integers are 16-bit,
// low byte first; texts are blank-padded without terminator. Every span not
// named here belongs to the suite's other programs and is kept byte for byte.

namespace ttafel::database::layout {

inline constexpr int kStampLength = 6;

// NAME file: record 1 the header, individual n is record n + 1.
namespace name {
inline constexpr int kRecordLength = 100;
inline constexpr int kSignature = 0;      // 'N'
inline constexpr int kIndivCount = 3;
inline constexpr int kStamp = 5;
inline constexpr int kPlacePtr = 13;      // MISC pointer of the birth-place record; <= 0 none
inline constexpr int kMarrPtr = 15;       // MISC pointer of the marriage record; 0 none
inline constexpr int kIntFlags = 34;      // bits 0-1 DIL, 2-3 AIL, 7 keep own surname
inline constexpr int kSex = 37;           // 'F' female
inline constexpr int kYear = 38;          // birth year; 0 unknown
inline constexpr int kSurname = 50;
inline constexpr int kSurnameLength = 20;
inline constexpr int kKeepOwnSurname = 128;  // bit 7 of intflags
}  // namespace name

// MISC file: record 1 the header; a MISC pointer p designates record p + 1.
namespace misc {
inline constexpr int kRecordLength = 50;
inline constexpr int kSignature = 0;  // 'M'
inline constexpr int kStamp = 5;
inline constexpr int kSpouse1 = 4;    // marriage record
inline constexpr int kSpouse2 = 22;
inline constexpr int kPlaceText = 6;  // place record; a blank first character means no place
inline constexpr int kPlaceLength = 22;
}  // namespace misc

// INDEX file: a header of L bytes, then 2-byte entries (individual numbers).
namespace index {
inline constexpr int kHeaderReadLength = 28;
inline constexpr int kEntryLength = 2;
inline constexpr int kSignature = 0;  // 'X'
inline constexpr int kHdrByte = 1;    // bit 7 married names; bits 0-6 header length L
inline constexpr int kStamp = 2;
inline constexpr int kEntryCount = 12;
inline constexpr int kSortKeys = 14;  // K words; the second byte of each is its field code
inline constexpr int kMarriedFlag = 128;
inline constexpr int kLengthMask = 127;
inline constexpr int kMinHeaderLength = 14;
inline constexpr int kMaxSortKeys = 7;
inline constexpr int kSurnameField = 1;
}  // namespace index

// Work files: both start with 'W', a type byte and the stamp.
namespace work {
inline constexpr int kSignature = 0;  // 'W'
inline constexpr int kType = 1;
inline constexpr int kStamp = 2;
}  // namespace work

// Relative work file (type 3): lists of individuals in chains of blocks.
namespace rel {
inline constexpr int kRecordLength = 12;
inline constexpr int kType = 3;
inline constexpr int kLastList = 8;     // record 2
inline constexpr int kFirstBlock = 10;  // list head, record i + 3 for list i
inline constexpr int kNextBlock = 6;    // block header
inline constexpr int kBlockCount = 8;   // block header: entry records that follow
inline constexpr int kRelIndiv = 4;     // entry record
}  // namespace rel

// Select work file (type 5): one selection byte per individual.
namespace select {
inline constexpr int kRecordLength = 101;
inline constexpr int kType = 5;
inline constexpr int kExtraHdr = 12;       // further header records to skip
inline constexpr int kSelIndivCount = 13;
inline constexpr int kSelCount = 15;
inline constexpr int kBytesPerRecord = 100;
}  // namespace select

// Printer setup table: 80-byte records; setup s is record s + 2. Offsets from 0.
namespace setup {
inline constexpr int kRecordLength = 80;
inline constexpr int kTag = 0;  // "PRINT"
inline constexpr int kTagLength = 5;
inline constexpr int kPrinterByte = 6;
inline constexpr int kWidth = 7;
inline constexpr int kLength = 8;
struct Slot {
    int offset;
    int length;
};
inline constexpr Slot kControlStrings[5] = {{11, 10}, {22, 6}, {29, 6}, {36, 6}, {43, 6}};
inline constexpr unsigned char kFiller = 255;
}  // namespace setup

}  // namespace ttafel::database::layout
