#pragma once
// Mail the service sends where its administrator names a mail command (such
// as "sendmail -t"): notices of new matches, and the messages visitors leave.
// The command runs without a shell, the message on its standard input; no
// text from outside is ever part of its command line.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "collection/store.h"
#include "service/ranked_matches.h"

namespace ttafel::web {

// The words of a command line: split at blanks, a word quoted in '...' or
// "..." kept whole, a backslash taking the next character as it is; nothing
// when a quote is not closed or there is no word.
std::optional<std::vector<std::string>> splitcommand(std::string_view command);

class Mailer {
public:
    // `siteurl` is the collection's address as its visitors reach it, as
    // "https://tt.example.org": mailed links are made from it, never from a
    // request's Host, which whoever sends the request chooses.
    Mailer(std::vector<std::string> command, std::string siteurl)
        : command_(std::move(command)), siteurl_(std::move(siteurl)) {}

    // A message with To and Subject headers; the body as it is. Gives what
    // went wrong, or nothing.
    std::optional<std::string> send(std::string_view to, std::string_view subject, std::string_view body) const;

    // Each owner of a submission among the matches who asked for notices and
    // gave an address is told of the new Tiny Tafel, once.
    std::optional<std::string> tellmatched(collection::Store& store, const service::RankedMatches& matches,
                                           const collection::SubmissionInfo& newone, std::string_view pagepath) const;
    // The submitter is sent the visitor's message, when they gave an address.
    std::optional<std::string> tellmessage(collection::Store& store, const collection::SubmissionInfo& to,
                                           const collection::Message& message) const;

private:
    std::vector<std::string> command_;
    std::string siteurl_;
};

}  // namespace ttafel::web
