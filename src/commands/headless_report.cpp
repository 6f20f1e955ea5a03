#include "commands/headless_report.h"

#include <sys/stat.h>

#include <filesystem>
#include <ostream>

#include "commands/exit_status.h"
#include "commands/output_file.h"
#include "platform/text_forms.h"
#include "database/database_messages.h"
#include "database/export_base.h"
#include "forms/form_state.h"
#include "forms/status_line.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/default_block.h"
#include "platform/handoff.h"
#include "platform/key_codes.h"
#include "platform/keyboard.h"
#include "platform/text.h"
#include "platform/tone.h"
#include "settings/printer_setup.h"
#include "surnames/surname_table.h"
#include "tinytafel/report_state.h"

namespace ttafel::commands {

namespace {

// The files of `files`, but the report's output is kept in memory: it goes
// into no file, so it can be the same as none.
class HeldReport : public platform::FileSystem {
  public:
    explicit HeldReport(platform::FileSystem& files) : files_(files) {}
    bool exists(std::string_view name) override { return files_.exists(name); }
    std::unique_ptr<platform::RecordFile> openrecords(std::string_view name, int reclen,
                                                      platform::Access access) override {
        return files_.openrecords(name, reclen, access);
    }
    std::unique_ptr<platform::OutputChannel> openoutput(std::string_view) override {
        bytes_.clear();
        return std::make_unique<Channel>(bytes_);
    }
    std::unique_ptr<platform::Replacement> openreplacement(std::string_view path) override {
        return files_.openreplacement(path);
    }
    bool samefile(std::string_view, std::string_view) override { return false; }
    std::string take() { return std::move(bytes_); }

  private:
    class Channel : public platform::OutputChannel {
      public:
        explicit Channel(std::string& bytes) : bytes_(bytes) {}
        bool write(std::string_view bytes) override {
            bytes_ += bytes;
            return true;
        }
        bool close() override { return true; }

      private:
        std::string& bytes_;
    };

    platform::FileSystem& files_;
    std::string bytes_;
};

std::string statusrow(const platform::Console& console) {
    std::string row;
    for (int col = 1; col <= platform::kColumns; ++col) row += static_cast<char>(console.charat(platform::kStatusRow, col));
    const auto first = row.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return row.substr(first, row.find_last_not_of(' ') - first + 1);
}

// A keyboard no key reaches, as platform::NullKeyboard, that keeps the
// message each wait for a key answers: the last is why the report failed
// (the status line may be cleared after it).
class ToldMessages : public platform::Keyboard {
  public:
    explicit ToldMessages(const platform::Console& console) : console_(console) {}
    std::optional<platform::Key> poll() override { return std::nullopt; }
    platform::Key wait() override {
        last_ = statusrow(console_);
        return platform::charkey(keys::kEsc);
    }
    bool closed() const override { return true; }
    const std::string& last() const { return last_; }

  private:
    const platform::Console& console_;
    std::string last_;
};

// The file a message of the status line speaks of, by the block's index.
struct FileMessage {
    std::string_view text;
    int file;  // an index of fname; kWorkFile: the work file of the base
};
constexpr int kWorkFile = -1;
namespace dbm = database::messages;
constexpr FileMessage kFileMessages[] = {
    {dbm::kInvalidName.text, fnames::kNameFile},        {dbm::kInvalidMisc.text, fnames::kMiscFile},
    {dbm::kUnmatchedMisc.text, fnames::kMiscFile},      {dbm::kInvalidIndex.text, fnames::kIndexFile},
    {dbm::kUnmatchedIndex.text, fnames::kIndexFile},    {dbm::kIndexIncomplete.text, fnames::kIndexFile},
    {dbm::kInvalidWork.text, kWorkFile},                {dbm::kUnmatchedWork.text, kWorkFile},
    {dbm::kNoIndividuals.text, kWorkFile},              {dbm::kInvalidSelect.text, fnames::kSelectFile},
    {dbm::kUnmatchedSelect.text, fnames::kSelectFile},
};
// Messages that end in the name of the file.
struct NamedMessage {
    std::string_view text;
    std::string_view problem;
};
constexpr NamedMessage kNamedMessages[] = {
    {dbm::kUnableName.text, "cannot be opened"},
    {dbm::kUnableIndex.text, "cannot be opened"},
    {dbm::kReadError.text, "cannot be read"},
};

// Turns the message of a failure into the file and the problem.
void takefailure(std::string said, const HandoverBlock& block, int base, ReportOutcome& outcome) {
    for (const NamedMessage& m : kNamedMessages) {
        if (!said.starts_with(m.text)) continue;
        std::string name = said.substr(m.text.size());
        if (name.ends_with(forms::kEllipsis)) name.resize(name.size() - forms::kEllipsis.size());
        outcome.file = name;
        outcome.problem = m.problem;
        return;
    }
    // The message up to its first "...": "INDEX File is incomplete...Continue (Y/N)?" says no more.
    if (const auto end = said.find(forms::kEllipsis); end != std::string::npos) said.resize(end);
    int file = fnames::kNameFile;
    for (const FileMessage& m : kFileMessages) {
        if (!m.text.starts_with(said) || said.empty()) continue;
        file = m.file != kWorkFile ? m.file : base == database::base::kRelFile ? fnames::kRelFile : fnames::kSelectFile;
        break;
    }
    outcome.file = std::string(platform::trimname(block.fname[file]));
    outcome.problem = said.empty() ? "the report could not be written" : said;
}

}  // namespace

ReportOutcome writeheadless(platform::FileSystem& disk, const HandoverBlock& handed, const ReportRequest& request,
                            const settings::HeaderInfo& givenheader, const std::string& today) {
    HeldReport files(disk);
    platform::Console console;
    ToldMessages keyboard(console);
    platform::NullTone tone;
    platform::SystemClock clock;
    HandoverBlock block = handed;
    forms::FormState form;
    int normalattr = 0;
    database::DatabaseFiles db;
    database::Selection sel;
    settings::PrinterParams printer;
    settings::takeblockprinter(printer, block);
    settings::HeaderInfo header = givenheader;
    surnames::SurnameTable table;
    tinytafel::ReportState report;

    const forms::Screen screen{console, keyboard, tone, block, form, normalattr};
    const database::Work work{screen, files, clock, db, sel};
    const settings::Setup setup{work, block, printer, header};
    const tinytafel::ReportJob job{{setup, table}, report, today};

    ReportOutcome outcome;
    sel.exportbase = request.base;
    database::setupselection(work);
    const surnames::Built built = db.openok ? surnames::buildtable(job, request.limits) : surnames::Built{};
    outcome.ok = built.ok;
    outcome.surnames = table.NS;
    outcome.tablefull = built.full;
    outcome.ok = outcome.ok && tinytafel::createreport(job, request.answers);
    if (outcome.ok) {
        outcome.bytes = files.take();
    } else {
        takefailure(keyboard.last(), block, request.base, outcome);
    }
    return outcome;
}

namespace {

// Where one of the two files does not exist yet: the same place by name,
// but for case, as the lookup of either name would find a file of the other.
// A report written where the hand-over block belongs would be read as a
// damaged block by the next program of the suite.
bool samepath(const std::string& a, const std::string& b) {
    std::error_code ea, eb;
    const auto pa = std::filesystem::weakly_canonical(a, ea);
    const auto pb = std::filesystem::weakly_canonical(b, eb);
    return !ea && !eb && pa.parent_path() == pb.parent_path() &&
           platform::samenameanycase(pa.filename().string(), pb.filename().string());
}

}  // namespace

bool refusesoutput(const ReportRequest& request, std::span<const GuardedFile> guarded, const std::string& prefix,
                   Streams& io) {
    if (request.output.empty()) return false;
    // The output is looked up as the database's files are, in any case: a
    // report under another case of a file's name would be found in its place.
    const std::string output = platform::resolvepath(request.output);
    struct stat out;
    const bool outexists = ::stat(output.c_str(), &out) == 0;
    for (const GuardedFile& g : guarded) {
        struct stat file;
        const std::string path = platform::resolvepath(g.path);
        const bool same = outexists && ::stat(path.c_str(), &file) == 0
                              ? file.st_dev == out.st_dev && file.st_ino == out.st_ino
                              : samepath(output, path);
        if (!same) continue;
        io.err << prefix << printable(request.output) << ": is " << g.role;
        if (g.path != request.output) io.err << " (" << printable(g.path) << ")";
        io.err << "; a report never replaces it\n";
        return true;
    }
    return false;
}

std::string reportday(const ReportRequest& request) {
    if (!request.today.empty()) return request.today;
    platform::SystemClock clock;
    const platform::Date date = clock.today();
    return makedate(date.year, date.month * 100 + date.day);
}

bool startreport(const ReportRequest& request, const std::string& prefix, Streams& io, ReportStart& start) {
    start.blockpath = platform::blockpath();
    const BlockFile handed = readblockfile(start.blockpath);
    if (handed.status == BlockFile::Status::kFailed) {
        io.err << prefix << printable(handed.problem) << '\n';
        return false;
    }
    start.blockgiven = handed.status == BlockFile::Status::kRead && handed.block.tonefreq != 0;
    start.block = start.blockgiven ? handed.block : defaultblock();
    if (request.headerfile.empty()) return true;
    if (const std::string problem = readheaderfile(request.headerfile, start.header); !problem.empty()) {
        io.err << prefix << printable(problem) << '\n';
        return false;
    }
    return true;
}

int deliverreport(platform::FileSystem& disk, const ReportOutcome& outcome, const ReportRequest& request,
                  const std::string& prefix, Streams& io) {
    if (outcome.tablefull)
        io.err << prefix << "warning: the surname table is full at " << outcome.surnames
               << " surnames; --max sets its size\n";
    if (request.output.empty()) {
        io.out.write(outcome.bytes.data(), static_cast<std::streamsize>(outcome.bytes.size()));
        return kStatusSuccess;
    }
    // The old report stays whole until the new one is.
    return replacefile(disk, request.output, outcome.bytes, prefix, io.err) ? kStatusSuccess : kStatusFailed;
}

}  // namespace ttafel::commands
