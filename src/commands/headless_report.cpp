#include "commands/headless_report.h"

#include <filesystem>
#include <ostream>

#include "commands/exit_status.h"
#include "commands/output_file.h"
#include "platform/text_forms.h"
#include "database/export_base.h"
#include "database/failure.h"
#include "forms/form_state.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/default_block.h"
#include "platform/handoff.h"
#include "platform/keyboard.h"
#include "platform/text.h"
#include "platform/tone.h"
#include "settings/printer_setup.h"
#include "surnames/surname_table.h"
#include "surnames/table_build.h"
#include "tinytafel/report_options.h"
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
    std::unique_ptr<platform::InputFile> openinput(std::string_view path) override {
        return files_.openinput(path);
    }
    std::unique_ptr<platform::Replacement> openreplacement(std::string_view path) override {
        return files_.openreplacement(path);
    }
    std::unique_ptr<platform::OutputChannel> openappend(std::string_view path) override {
        return files_.openappend(path);
    }
    platform::FileIdentity identity(std::string_view path) override { return files_.identity(path); }
    platform::FolderListing listfolder(std::string_view path) override { return files_.listfolder(path); }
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

}  // namespace

ReportOutcome writeheadless(platform::FileSystem& disk, const HandoverBlock& handed, const ReportRequest& request,
                            const settings::HeaderInfo& givenheader, const std::string& today) {
    HeldReport files(disk);
    platform::Console console;  // a screen nobody sees: the build and the report draw their progress there
    platform::NullKeyboard keyboard;
    platform::NullTone tone;
    platform::SystemClock clock;
    const HandoverBlock& block = handed;
    forms::FormState form;
    int normalattr = 0;
    database::DatabaseFiles db;
    database::Selection sel;
    settings::PrinterParams printer;
    settings::takeblockprinter(printer, block);
    settings::HeaderInfo header = givenheader;
    surnames::SurnameTable table;
    tinytafel::ReportState report;
    const std::string blockpath;  // the output is held in memory: it replaces no file

    const forms::Screen screen{console, keyboard, tone, block, form, normalattr};
    const database::Work work{block.fname, files, clock, db, sel};
    const settings::Setup setup{screen, work, printer, header};
    const tinytafel::ReportJob job{{setup, table}, report, today, blockpath};

    ReportOutcome outcome;
    sel.exportbase = request.base;
    database::Result made = database::setupselection(work);
    if (made) {
        const surnames::Built built = surnames::buildtable(job, request.limits);
        outcome.tablefull = built.full;
        made = built;
    }
    outcome.surnames = table.NS;
    if (made) made = tinytafel::createreport(job, request.answers);
    outcome.ok = static_cast<bool>(made);
    if (outcome.ok) {
        outcome.bytes = files.take();
    } else {
        outcome.file = std::string(platform::trimname(block.fname[static_cast<std::size_t>(made.failure->file)]));
        outcome.problem = made.failure->problem;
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
           platform::caselessequal(pa.filename().string(), pb.filename().string());
}

}  // namespace

bool refusesoutput(platform::FileSystem& files, const ReportRequest& request,
                   std::span<const GuardedFile> guarded, const std::string& prefix, Streams& io) {
    if (request.output.empty()) return false;
    // The output is looked up as the database's files are, in any case: a
    // report under another case of a file's name would be found in its place.
    const std::string output = platform::resolvepath(request.output);
    const platform::FileIdentity out = files.identity(output);
    for (const GuardedFile& g : guarded) {
        const std::string path = platform::resolvepath(g.path);
        const platform::FileIdentity file = files.identity(path);
        const bool same = out.known && file.known ? file == out : samepath(output, path);
        if (!same) continue;
        io.err << prefix << printable(request.output) << ": is " << g.role;
        if (path != request.output) io.err << " (" << printable(path) << ")";  // the file the lookup finds
        io.err << "; a report never replaces it\n";
        return true;
    }
    return false;
}

std::string reportday(const ReportRequest& request) {
    // A day given in the request wins over the clock, so the same report can be made again on
    // another day.
    if (!request.today.empty()) return request.today;
    platform::SystemClock clock;
    const platform::Date date = clock.today();
    // makedate takes month and day as one number: 7 March is 3 * 100 + 7 = 307.
    return makedate(date.year, date.month * 100 + date.day);
}

bool startreport(const System& system, const ReportRequest& request, const std::string& prefix, Streams& io,
                 ReportStart& start) {
    platform::FileSystem& files = system.files;
    const platform::Environment& environment = system.environment;
    start.blockpath = platform::blockpath(environment);
    const BlockFile handed = readblockfile(files, start.blockpath);
    if (handed.status == BlockFile::Status::kFailed) {
        io.err << prefix << printable(handed.problem) << '\n';
        return false;
    }
    start.blockgiven = handed.status == BlockFile::Status::kRead && handed.block.tonefreq != 0;
    start.block = start.blockgiven ? handed.block : defaultblock();
    if (request.headerfile.empty()) return true;
    if (const std::string problem = readheaderfile(files, request.headerfile, start.header); !problem.empty()) {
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
