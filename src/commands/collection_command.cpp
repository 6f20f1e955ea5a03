/*
 * Runs the collection's three actions, picked by the first operand, on a store opened for that one
 * run. Adding reads each file, makes it a submission with a fresh token, gathers these in batches
 * and writes the ids and tokens once the store has accepted a batch. Listing prints everything in
 * one table, and removing takes the ids one at a time. A problem with one file or an unknown id is
 * told and passed over, while a store that refuses ends the run with what was done before it kept.
 */
#include "commands/collection_command.h"

#include <memory>
#include <ostream>

#include "collection/submission.h"
#include "collection/tokens.h"
#include "commands/collection_store.h"
#include "commands/exit_status.h"
#include "commands/program_name.h"
#include "commands/tafel_files.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/text_forms.h"

namespace ttafel::commands {

namespace {

constexpr OptionEntry kOptions[] = {
    kDatabaseOption,
    {"tokens", 0, "FILE", "add: append the ids and tokens to FILE (yours alone)"},
    {"public", 0, "S,B,R", "add: make these header lines public"},
};

constexpr std::string_view kTokensHeader = "file,id,token,lines\n";

// Ends in a colon and a space, ready for a message; runadd cuts those two characters off again for
// the progress line.
std::string prefixof(const CommandEntry& entry, std::string_view action) {
    return std::string(kProgramName) + " " + std::string(entry.name) + " " + std::string(action) + ": ";
}

// The CSV of ids and tokens: standard output, or the file --tokens names,
// created for its owner alone since a token lets its holder remove a
// submission, and appended to so that tokens of earlier runs stay.
class TokenSheet {
public:
    // A file that cannot be opened leaves its reason in problem(). The caller must look there
    // before add(), because without a file the rows would go to standard output.
    TokenSheet(const Arguments& args, std::ostream& out, platform::FileSystem& files) : out_(out) {
        const auto path = args.value("tokens");
        if (path) {
            file_ = files.openappend(*path);
            if (!file_) {
                problem_ = "cannot write " + printable(*path);
                return;
            }
            // A sheet of earlier runs has its header already.
            if (files.openinput(*path)->size().value_or(0) != 0) return;
        }
        // Reached for standard output and for a file that is still empty, so a sheet built up over
        // several runs has one header.
        write(kTokensHeader);
    }
    const std::string& problem() const { return problem_; }
    // Only the file name is passed through csvfield(): ids and tokens are letters and digits,
    // which need no quoting.
    void add(const std::string& file, const collection::SubmissionInfo& info, const std::string& token) {
        write(csvfield(file) + ',' + info.id + ',' + token + ',' + std::to_string(info.linecount) + '\n');
    }
    bool written() const { return written_; }

private:
    void write(std::string_view text) {
        if (file_) {
            // The write comes first in the expression so that it is tried even after an earlier
            // failure, and the flag, once false, stays false. For the stream below plain
            // assignment does, since a failed stream stays failed until cleared.
            written_ = file_->write(text) && written_;
        } else {
            written_ = static_cast<bool>(out_ << text << std::flush);
        }
    }

    std::ostream& out_;
    std::unique_ptr<platform::OutputChannel> file_;
    bool written_ = true;
    std::string problem_;
};

// Tiny Tafels stored together in one transaction: a load of thousands then
// waits for the disk once a batch, not once a file.
struct Batch {
    static constexpr std::size_t kFiles = 200;
    // Parallel lists: the same index in paths, tokens, tokenhashes and submissions means the same
    // file, so they must grow and be emptied together.
    std::vector<std::string> paths, tokens, tokenhashes;
    std::vector<collection::NewSubmission> submissions;

    // The plain token is kept here just for the sheet; the store is given the hash alone, so a
    // token not written out cannot be had again.
    void add(const std::string& path, collection::NewSubmission submission) {
        paths.push_back(path);
        tokens.push_back(collection::newtoken());
        tokenhashes.push_back(collection::hashtoken(tokens.back()));
        submissions.push_back(std::move(submission));
    }
    bool full() const { return paths.size() >= kFiles; }
};

// A file that cannot be read or used is skipped and makes the final status negative. A batch that
// fails ends the run at once, and batches stored before it stay stored.
int runadd(const CommandEntry& entry, const Arguments& args, Streams& io, System& system) {
    const std::string prefix = prefixof(entry, "add");
    if (args.operands.size() < 2) {
        showusageerror(entry, "collection add takes the Tiny Tafels to add", io.err);
        return kStatusTrouble;
    }
    const std::unique_ptr<collection::Store> store = opencollection(args, prefix, io.err);
    if (!store) return kStatusTrouble;
    // Opened before anything is stored, so that a path that cannot be written is found while there
    // are no tokens to lose.
    TokenSheet sheet(args, io.out, system.files);
    if (!sheet.problem().empty()) {
        io.err << prefix << sheet.problem() << '\n';
        return kStatusTrouble;
    }
    const TafelFiles files = tafelfiles(system.files, std::span<const std::string>(args.operands).subspan(1));
    bool trouble = !files.problems.empty();
    for (const std::string& p : files.problems) io.err << prefix << p << '\n';
    const std::string shown(args.value("public").value_or(""));
    Batch batch;
    // Stores the batch in one transaction and writes its tokens; false, with
    // why told, when the store refused it, and then nothing of it is stored.
    const auto store_batch = [&] {
        const auto added = store->addall(batch.submissions, batch.tokenhashes);
        if (const auto* error = std::get_if<collection::StoreError>(&added)) {
            io.err << prefix << "the " << batch.paths.size() << " Tiny Tafels from " << printable(batch.paths.front())
                   << " on were not added: " << printable(error->message) << '\n';
            return false;
        }
        const auto& infos = std::get<std::vector<collection::SubmissionInfo>>(added);
        // Matches by place: this relies on the store returning its infos in the order of the
        // submissions it was given.
        for (std::size_t i = 0; i < infos.size(); ++i) sheet.add(batch.paths[i], infos[i], batch.tokens[i]);
        // Emptied only after the rows are written, as they need its paths and tokens. Without this
        // the next call would store the same files again.
        batch = {};
        if (!sheet.written()) io.err << prefix << "cannot write the ids and tokens\n";
        return sheet.written();
    };
    Progress progress(io, prefix.substr(0, prefix.size() - 2), files.paths.size());
    for (std::size_t i = 0; i < files.paths.size(); progress.done(++i)) {
        const std::string& path = files.paths[i];
        std::string bytes;
        if (const std::string problem = readwholefile(system.files, path, bytes); !problem.empty()) {
            io.err << prefix << printable(path) << ": cannot read: " << problem << '\n';
            trouble = true;
            continue;
        }
        collection::ReadSubmission read = collection::readsubmission(bytes, shown);
        if (!read.summary.usable()) {
            io.err << prefix << printable(path) << ": not usable for matching (see " << kProgramName
                   << " check); not added\n";
            trouble = true;
            continue;
        }
        batch.add(path, std::move(read.submission));
        // A full batch is stored at once, which also bounds how many files' bytes are held in
        // memory.
        if (batch.full() && !store_batch()) return kStatusTrouble;
    }
    // Stores what is left over: 450 usable files go in as 200, 200 and here 50. The test for
    // emptiness avoids a call with nothing to store.
    if (!batch.paths.empty() && !store_batch()) return kStatusTrouble;
    return trouble ? kStatusNegative : kStatusSuccess;
}

std::string isodate(collection::Timestamp seconds) { return platform::utctime(seconds, "%Y-%m-%d %H:%M"); }

int runlist(const CommandEntry& entry, const Arguments& args, Streams& io, System&) {
    const std::string prefix = prefixof(entry, "list");
    if (args.operands.size() > 1) {
        showusageerror(entry, "collection list takes no more operands", io.err);
        return kStatusTrouble;
    }
    const std::unique_ptr<collection::Store> store = opencollection(args, prefix, io.err);
    if (!store) return kStatusTrouble;
    // A limit of 0 asks for all submissions, not for none.
    const auto listed = store->list({0, 0});
    if (const auto* error = std::get_if<collection::StoreError>(&listed)) {
        io.err << prefix << printable(error->message) << '\n';
        return kStatusTrouble;
    }
    TextBuffer out(io.out);
    out << "ID                SUBMITTED (UTC)   REPLACED (UTC)    LINES  NAME\n";
    for (const collection::SubmissionInfo& s : std::get<collection::SubmissionList>(listed).submissions) {
        std::string lines = std::to_string(s.linecount);
        // Aligns the count to the right in five columns: "42" gets three spaces before it. The
        // size is tested first because the subtraction is unsigned and would wrap for a longer
        // number.
        lines.insert(0, lines.size() < 5 ? 5 - lines.size() : 0, ' ');
        out << fitted(s.id, 16) << "  " << isodate(s.submitted) << "  " << isodate(s.replaced) << "  " << lines << "  "
            << Printable{s.name} << '\n';
    }
    return kStatusSuccess;
}

// Each id is a removal of its own, so those done before a failure stay done. An unknown id is told
// and the rest go on; any other error ends the run, as the store itself is then in trouble.
int runremove(const CommandEntry& entry, const Arguments& args, Streams& io, System&) {
    const std::string prefix = prefixof(entry, "remove");
    if (args.operands.size() < 2) {
        showusageerror(entry, "collection remove takes the ids of the submissions to remove", io.err);
        return kStatusTrouble;
    }
    const std::unique_ptr<collection::Store> store = opencollection(args, prefix, io.err);
    if (!store) return kStatusTrouble;
    int status = kStatusSuccess;
    for (const std::string& id : std::span<const std::string>(args.operands).subspan(1)) {
        const auto removed = store->remove(id);
        if (const auto* error = std::get_if<collection::StoreError>(&removed)) {
            io.err << prefix << printable(id) << ": "
                   << (error->kind == collection::StoreError::Kind::NotFound ? "no submission has this id"
                                                                            : printable(error->message))
                   << '\n';
            if (error->kind != collection::StoreError::Kind::NotFound) return kStatusTrouble;
            status = kStatusNegative;
            continue;
        }
        io.out << "removed " << id << '\n';
    }
    return status;
}

struct Action {
    std::string_view name;
    CommandRun run;
};
// The names here are what the user types first; an action added here also needs its place in the
// message for an unknown one and in the help.
constexpr Action kActions[] = {{"add", runadd}, {"list", runlist}, {"remove", runremove}};

int runcollection(const CommandEntry& entry, const Arguments& args, Streams& io, System& system) {
    for (const Action& action : kActions) {
        // The first operand exists because the entry's minoperands of 1 makes the parser refuse a
        // line without it. It stays in the list handed on, which is why the actions start at the
        // second operand and ask for at least two.
        if (args.operands[0] != action.name) continue;
        // Refused rather than ignored, so that nobody takes a list or removal to have written
        // tokens or changed what is public.
        if (action.name != "add" && (args.has("tokens") || args.has("public"))) {
            showusageerror(entry, "--tokens and --public are for collection add", io.err);
            return kStatusTrouble;
        }
        return action.run(entry, args, io, system);
    }
    showusageerror(entry, "the first operand is add, list or remove, not " + printable(args.operands[0]), io.err);
    return kStatusTrouble;
}

constexpr std::string_view kDetails =
    "  add FILE|FOLDER...  store each Tiny Tafel as a submission of its own (a\n"
    "                      folder: its files ending in .tt, at any depth), 200 at a\n"
    "                      time, each 200 all or none; the CSV file,id,token,lines\n"
    "                      tells each one's id and the token that lets its holder\n"
    "                      replace or remove it, shown this once\n"
    "  list                the submissions, oldest first\n"
    "  remove ID...        remove the submissions\n"
    "Works on the collection while ttafel serve serves it or not. Exit status 0 when\n"
    "all went well, 1 when a file could not be added or an id was not found, 2 when\n"
    "the collection could not be opened or for a usage error.\n";

}  // namespace

const CommandEntry& collectioncommand() {
    // Built at the first call and kept for the rest of the program, so the reference stays valid.
    // Its views are of constants that last as long.
    static const CommandEntry entry{
        .name = "collection",
        .operands = "add|list|remove [FILE|FOLDER|ID...]",
        .purpose = "add, list or remove the Tiny Tafels that ttafel serve serves",
        .options = kOptions,
        .minoperands = 1,
        .maxoperands = kAnyNumber,
        .details = kDetails,
        .run = runcollection,
    };
    return entry;
}

}  // namespace ttafel::commands
