/*
 * Turns a Tiny Tafel's bytes into a submission in one pass: the reader hands each data line and
 * header line to a callback that files it, and the summary and name are taken once the reader has
 * finished.
 */
#include "collection/submission.h"

#include <utility>

namespace ttafel::collection {

namespace {

bool alwaysshown(char type) { return type == 'N' || type == 'F' || type == 'W'; }

// Either case counts: for "s,B" the types S and B are chosen, and the comma matches no type.
bool chosen(char type, std::string_view shown) {
    if (kMayBePublic.find(type) == std::string_view::npos) return false;
    for (char c : shown)
        if (c == type || c == type - 'A' + 'a') return true;
    return false;
}

}  // namespace

ReadSubmission readsubmission(std::string_view bytes, std::string_view shown) {
    ReadSubmission read;
    NewSubmission& submission = read.submission;
    matching::TafelReader reader([&](matching::DataLine&& line) { submission.lines.push_back(std::move(line)); });
    reader.onheader([&](char type, std::string&& text) {
        const bool isshown = alwaysshown(type) || chosen(type, shown);
        submission.header.push_back({type, std::move(text), isshown});
    });
    reader.feed(bytes);
    reader.finish();
    read.summary = reader.summary();
    submission.name = read.summary.name;
    submission.bytes = bytes;
    return read;
}

}  // namespace ttafel::collection
