#pragma once
// A routine that could not do its work gives back why, as a value.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/messages.h"

namespace ttafel::database {

// Why a routine of the database, the surname table or the report could not
// do its work: the status-line message the full-screen program tells, and for
// a caller without a status line the file it concerns and the problem in a
// few words.
struct Failure {
    int column = 0;
    std::string text;      // the message as the status line shows it
    int file = 0;          // index of fname: the file concerned
    std::string problem;   // "cannot be opened", "cannot be read", or the message before its "..."
    bool cleared = false;  // the status line is blanked after the key
    int lastcolumn = 0;    // the status line is blanked up to here; 0 to its end
    bool tone = false;     // the error tone sounds first

    // The message `m` about file `file`; its problem is the text before the first "...".
    static Failure about(const platform::Message& m, int file) {
        const std::string_view text = m.text;
        return {m.column, std::string(text), file,
                std::string(text.substr(0, text.find(platform::kEllipsis)))};
    }
    // `m` followed by the name of a file that cannot be opened.
    static Failure unopened(const platform::Message& m, int file, std::string_view name) {
        return {m.column, platform::naming(m, name), file, "cannot be opened"};
    }
};

// What a routine that can fail gives back: true when it did its work,
// otherwise the failure, which has been told (or asked about, for a question
// answered no).
struct Result {
    std::optional<Failure> failure;

    Result() = default;
    Result(Failure f) : failure(std::move(f)) {}
    explicit operator bool() const { return !failure; }
};

}  // namespace ttafel::database
