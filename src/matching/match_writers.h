#pragma once
// The matches as `ttafel match` writes them, as text for people, CSV or
// JSON, to any stream, from matches described apart from how they were
// found: by the matcher over files, or from a collection's stored lines.
//
//   MatchList list{"mine.tt", mylines, sources, rows};
//   writematches(list, MatchFormat::Json, out);
//
// Every text from a Tiny Tafel or a file name leaves escaped for where it
// goes: caret forms of control bytes in text, quoted CSV fields (in caret
// form too for a terminal), JSON strings.
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string_view>

#include "matching/ranking.h"
#include "matching/tafel_reader.h"

namespace ttafel::matching {

enum class MatchFormat { Text, Csv, Json };

// "text", "csv" or "json"; nothing for any other name.
std::optional<MatchFormat> matchformat(std::string_view name);

// What the lines of theirs come from: files (a path each) or the
// submissions of a collection (an id each). It names the column of the CSV
// ("their_file", "their_submission") and the key of the JSON object of their
// line ("file", "submission").
enum class SourceKind { File, Submission };

// One file or submission of theirs.
struct MatchSource {
    std::string_view where;  // the file's path or the submission's id
    std::string_view name;   // the researcher's N line; empty when it has none
};

// One match, by the number of my line and of their source in the MatchList.
struct MatchRow {
    std::uint32_t mine = 0;
    std::uint32_t source = 0;
    int theirline = 0;  // the line's number in its file
    std::string_view theirtext;
    MatchScore score;
};

// What the writers are given; all of it is only looked at.
struct MatchList {
    std::string_view minewhere;         // my file's path, or how a request names my file
    std::span<const DataLine> mine;     // my lines, as MatchRow::mine numbers them
    std::span<const MatchSource> sources;  // theirs, as MatchRow::source numbers them
    std::span<const MatchRow> rows;     // best first
    SourceKind kind = SourceKind::File;
    std::size_t unshown = 0;            // matches ranked below the rows, left out
};

// Text: a block for each match, then "N matches in M files read" (M: the
// sources), or "the best N of T matches in M files read" when some were left out. CSV: a header line, then a row for each match. JSON: an array of
// one object for each match.
// For a terminal, CSV fields from outside show control bytes in caret form
// too (text does always, JSON escapes them always); elsewhere CSV keeps
// every byte.
void writematches(const MatchList& list, MatchFormat format, std::ostream& out, bool toterminal = false);

}  // namespace ttafel::matching
