#include "commands/export_command.h"

#include <filesystem>
#include <map>
#include <ostream>
#include <vector>

#include "commands/exit_status.h"
#include "commands/headless_report.h"
#include "commands/program_name.h"
#include "platform/text_forms.h"

namespace ttafel::commands {

namespace {

constexpr std::array<OptionEntry, 4> kFileOptions = {{
    {"misc", 0, "FILE", "the MISC file (default: NAMEFILE's with .MSC)"},
    {"index", 0, "FILE", "the INDEX file (default: NAMEFILE's with .IDX)"},
    {"select", 0, "FILE", "the select work file of base B (default: NAMEFILE's with .SEL)"},
    {"rel", 0, "FILE", "the relative work file of base C (default: NAMEFILE's with .REL)"},
}};
constexpr auto kOptions = joinoptions(kFileOptions, kReportOptions);

// The database's files: their place in the block, option, extension and role.
struct DatabaseFile {
    // An index into the block's fname.
    int fname;
    std::string_view option;  // empty: the operand
    std::string_view extension;
    std::string_view role;
};
constexpr DatabaseFile kDatabaseFiles[] = {
    {fnames::kNameFile, "", ".NAM", "the NAME file"},
    {fnames::kMiscFile, "misc", ".MSC", "the MISC file"},
    {fnames::kIndexFile, "index", ".IDX", "the INDEX file"},
    {fnames::kSelectFile, "select", ".SEL", "the select work file"},
    {fnames::kRelFile, "rel", ".REL", "the relative work file"},
};

// The files of the disk, with the names the block gives them: the NAME file
// goes by its own name, which the report's F line shows, wherever it lies.
class NamedFiles : public platform::FileSystem {
  public:
    NamedFiles(platform::FileSystem& disk, std::map<std::string, std::string, std::less<>> paths)
        : disk_(disk), paths_(std::move(paths)) {}
    bool exists(std::string_view name) override { return disk_.exists(path(name)); }
    std::unique_ptr<platform::RecordFile> openrecords(std::string_view name, int reclen,
                                                      platform::Access access) override {
        return disk_.openrecords(path(name), reclen, access);
    }
    std::unique_ptr<platform::OutputChannel> openoutput(std::string_view name) override {
        return disk_.openoutput(path(name));
    }
    std::unique_ptr<platform::InputFile> openinput(std::string_view name) override {
        return disk_.openinput(path(name));
    }
    std::unique_ptr<platform::Replacement> openreplacement(std::string_view name) override {
        return disk_.openreplacement(path(name));
    }
    std::unique_ptr<platform::OutputChannel> openappend(std::string_view name) override {
        return disk_.openappend(path(name));
    }
    platform::FileIdentity identity(std::string_view name) override {
        return disk_.identity(path(name));
    }
    platform::FolderListing listfolder(std::string_view name) override {
        return disk_.listfolder(path(name));
    }
    bool samefile(std::string_view output, std::string_view file) override {
        return disk_.samefile(path(output), path(file));
    }
    std::string_view path(std::string_view name) const {
        const auto found = paths_.find(platform::trimname(name));
        return found == paths_.end() ? name : std::string_view(found->second);
    }

  private:
    platform::FileSystem& disk_;
    std::map<std::string, std::string, std::less<>> paths_;
};

// The NAME file's name without its extension.
std::string basepath(const std::string& namefile) {
    const std::filesystem::path path(namefile);
    // Just the last part of the path counts: "data/FAMILY.NAM" gives "data/FAMILY", and
    // "data.old/FAMILY" stays as it is.
    return path.has_extension() ? (path.parent_path() / path.stem()).string() : namefile;
}

// Without NAMEFILE, where the name of the NAME file that cannot be opened
// came from, and how to give another.
void tellnodatabase(const ReportStart& start, const std::string& prefix, std::ostream& err) {
    err << prefix << "no NAMEFILE given, and "
        << printable(platform::trimname(start.block.fname[fnames::kNameFile])) << ", the NAME file "
        << (start.blockgiven ? "the hand-over block " + printable(start.blockpath) + " names"
                             : "velinit's defaults name")
        << ", cannot be opened\n"
        << prefix << "name the database's NAME file, as in: " << kProgramName << " export MYTREE.NAM\n";
}

int runexport(const CommandEntry& entry, const Arguments& args, Streams& io, System& system) {
    const std::string prefix = std::string(kProgramName) + " " + std::string(entry.name) + ": ";
    auto parsed = readreportoptions(args, system.environment);
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        showusageerror(entry, error->message, io.err);
        return kStatusTrouble;
    }
    const ReportRequest& request = std::get<ReportRequest>(parsed);
    ReportStart start;
    if (!startreport(system, request, prefix, io, start)) return kStatusFailed;
    HandoverBlock& block = start.block;

    // The paths as the user gave them, and the names the block holds.
    std::map<std::string, std::string, std::less<>> paths;
    std::vector<GuardedFile> guarded{{start.blockpath, "the hand-over block"},
                                     {std::string(platform::trimname(block.fname[fnames::kSetupTable])),
                                      "the printer setup table"}};
    const std::string namefile = args.operands.empty() ? std::string() : args.operands[0];
    for (const DatabaseFile& f : kDatabaseFiles) {
        std::string path(platform::trimname(block.fname[f.fname]));
        if (!namefile.empty()) path = f.option.empty() ? namefile : basepath(namefile) + std::string(f.extension);
        if (const auto given = args.value(f.option); !f.option.empty() && given) path = *given;
        std::string name = path;
        if (f.fname == fnames::kNameFile && !namefile.empty())
            name = std::filesystem::path(platform::resolvepath(path)).filename().string();
        block.fname[f.fname] = name;
        paths.emplace(name, path);
        guarded.push_back({path, std::string(f.role)});
    }
    if (refusesoutput(system.files, request, guarded, prefix, io)) return kStatusFailed;

    NamedFiles files(system.files, paths);
    if (namefile.empty() && !files.exists(block.fname[fnames::kNameFile])) {
        tellnodatabase(start, prefix, io.err);
        return kStatusFailed;
    }
    const ReportOutcome outcome = writeheadless(files, block, request, start.header, reportday(request));
    if (!outcome.ok) {
        io.err << prefix << printable(files.path(outcome.file)) << ": " << printable(outcome.problem) << '\n';
        return kStatusFailed;
    }
    return deliverreport(files, outcome, request, prefix, io);
}

constexpr std::string_view kDetails =
    "NAMEFILE is the database's NAME file; the MISC, INDEX, select and relative work\n"
    "files have its name with their own extensions (found in any case) unless named.\n"
    "Without NAMEFILE the hand-over block names the files, as the full-screen program\n"
    "takes them. The report is the one F3 and F5 to FILE write with the same answers;\n"
    "line ends and margin follow the hand-over block, else velinit's defaults. The\n"
    "report never replaces a database file or the hand-over block. Exit status 0\n"
    "when the report was written, 1 when not, 2 for a usage error.\n";

}  // namespace

const CommandEntry& exportcommand() {
    static const CommandEntry entry{
        .name = "export",
        .operands = "[NAMEFILE]",
        .purpose = "the Tiny Tafel of a suite database",
        .options = kOptions,
        .minoperands = 0,
        .maxoperands = 1,
        .details = kDetails,
        .run = runexport,
    };
    return entry;
}

}  // namespace ttafel::commands
