#pragma once
// What the database writer puts into the spans the Tiny Tafel program does not
// read. These are the writer's own choices; the program never depends on them.
namespace ttafel::gedcom::writerlayout {

// NAME individual record: the given names, blank-padded.
inline constexpr int kGiven = 70;
inline constexpr int kGivenLength = 30;

// MISC records: a kind byte at offset 0.
inline constexpr int kMiscKind = 0;
inline constexpr char kMarriageKind = 'm';
inline constexpr char kPlaceKind = 'p';

// INDEX sort-key field codes the writer sorts by besides the surname's.
inline constexpr int kSortGiven = 2;
inline constexpr int kSortYear = 3;

// The printer setup table always holds setups 1 to 9; setups not described are
// left as zero bytes, which reads as "not initialised".
inline constexpr int kSetups = 9;

}  // namespace ttafel::gedcom::writerlayout
