/*
 * Sends mail by starting the configured command and writing one message, headers first, to its
 * input. Both notices look up the recipient's address in the store and go through the same send,
 * which reports a failure as text instead of throwing it. An owner who cannot be looked up or has
 * no address is passed over, and that counts as no problem.
 */
#include "web/mailer.h"

#include <set>

#include "platform/output_channels.h"

namespace ttafel::web {

namespace {

// A header's value on one line: line ends and other control characters
// become blanks, so that no text can add a header (or a recipient) of its own.
std::string headervalue(std::string_view text) {
    std::string out;
    // The cast keeps the bytes of UTF-8 letters: as signed chars they would be negative, below
    // 0x20, and turn into blanks.
    for (const char c : text) out += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c;
    return out;
}

}  // namespace

std::optional<std::vector<std::string>> splitcommand(std::string_view command) {
    std::vector<std::string> words;
    std::string word;
    // Tells an empty quoted word from no word: '' sets this without adding a character, so it
    // still becomes an argument.
    bool inword = false;
    char quote = 0;
    for (std::size_t i = 0; i < command.size(); ++i) {
        const char c = command[i];
        if (quote != 0) {
            if (c == quote) {
                quote = 0;
            } else if (c == '\\' && quote == '"' && i + 1 < command.size()) {
                word += command[++i];
            } else {
                word += c;
            }
        } else if (c == ' ' || c == '\t' || c == '\n') {
            if (inword) words.push_back(std::move(word));
            // A moved-from string has no specified content, so it is cleared before the next word.
            word.clear();
            inword = false;
        } else {
            inword = true;
            if (c == '\'' || c == '"') {
                quote = c;
            } else if (c == '\\' && i + 1 < command.size()) {
                word += command[++i];
            } else {
                word += c;
            }
        }
    }
    if (quote != 0) return std::nullopt;
    if (inword) words.push_back(std::move(word));
    if (words.empty()) return std::nullopt;
    return words;
}

std::optional<std::string> Mailer::send(std::string_view to, std::string_view subject, std::string_view body) const {
    const std::unique_ptr<platform::OutputChannel> mail = platform::opentarget({"", command_});
    // The error texts use the command's first word, so the command must not be empty; splitcommand
    // never returns an empty list.
    if (!mail) return "the mail command " + command_.front() + " cannot be started";
    // The blank line ends the headers, so nothing in the body can be taken for one.
    const std::string message = "To: " + headervalue(to) + "\nSubject: " + headervalue(subject) +
                                "\nContent-Type: text/plain; charset=utf-8\n\n" + std::string(body) + "\n";
    const bool written = mail->write(message);
    // The close comes first in the condition so that it also runs after a failed write; a failure
    // of either is reported.
    if (!mail->close() || !written) return "the mail command " + command_.front() + " did not take a message";
    return std::nullopt;
}

std::optional<std::string> Mailer::tellmatched(collection::Store& store, const service::RankedMatches& matches,
                                               const collection::SubmissionInfo& newone, std::string_view pagepath) const {
    std::set<std::uint32_t> told;
    std::optional<std::string> problem;
    for (const matching::Match& m : matches.ranked) {
        // One submission can match through several of its lines: matches in files 3, 5, 3 lead to
        // one mail for 3 and one for 5.
        if (!told.insert(m.file).second) continue;
        const collection::SubmissionInfo& theirs = *matches.candidates.submissions[m.file];
        const collection::StoreResult<collection::Owner> owner = store.owner(theirs.id);
        const auto* found = std::get_if<collection::Owner>(&owner);
        // The store's answer is either an owner or something else, for which get_if gives null;
        // the test for that must stay ahead of the others.
        if (!found || !found->notices || found->email.empty()) continue;
        const std::string name = newone.name.empty() ? "A researcher" : newone.name;
        if (auto failed = send(found->email, "New match for your Tiny Tafel: " + name,
                               name + " has added a Tiny Tafel that matches yours (" + theirs.name +
                                   ").\nIts page: " + siteurl_ + std::string(pagepath) +
                                   "\nYour private page lists your new matches.")) {
            // A failed mail does not stop the loop, so the remaining owners are still told; the
            // caller gets the last failure.
            problem = std::move(failed);
        }
    }
    return problem;
}

std::optional<std::string> Mailer::tellmessage(collection::Store& store, const collection::SubmissionInfo& to,
                                               const collection::Message& message) const {
    const collection::StoreResult<collection::Owner> owner = store.owner(to.id);
    const auto* found = std::get_if<collection::Owner>(&owner);
    // The wish for notices is not asked about here: a visitor's message goes to any owner with an
    // address.
    if (!found || found->email.empty()) return std::nullopt;
    // The sender's own words stand in the body, below a fixed subject, and never in a header.
    return send(found->email, "A message about your Tiny Tafel",
                "From: " + message.from + "\n\n" + message.text + "\n\nIt is also on your private page.");
}

}  // namespace ttafel::web
