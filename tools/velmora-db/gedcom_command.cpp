#include "gedcom_command.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "commands/command_line.h"
#include "commands/gedcom_import.h"
#include "gedcom/database_writer.h"
#include "platform/command_line.h"
#include "platform/text_forms.h"

namespace ttafel::dbtool {

namespace {

namespace fs = std::filesystem;

constexpr std::array<commands::OptionEntry, 1> kFolderOption = {{
    {"dir", 0, "DIR", "where the files go, created if missing (default .)"},
}};
constexpr auto kOptions = commands::joinoptions(kFolderOption, commands::kImportOptions);

constexpr std::string_view kDetails =
    "Writes BASE.NAM, BASE.MSC and BASE.IDX (with --select BASE.SEL, with --list\n"
    "BASE.REL) into DIR, replacing a database of that name only when every file\n"
    "is complete. Exit status 0 when the database was written, 1 when not, 2 for\n"
    "a usage error.\n";

bool writewhole(const fs::path& path, const gedcom::Bytes& bytes, std::string& error) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot write " + path.string() + ": " + std::strerror(errno);
        return false;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    bool ok = done == bytes.size() && ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (!ok) error = "cannot write " + path.string() + ": " + std::strerror(errno);
    return ok;
}

// Writes every file of the model into `dir` as it is made, under a
// temporary name beside its own, and renames them only when all were
// written, so that a failed import leaves no half-written database and no
// earlier database damaged. `paths` are the files' own names.
bool writeallornothing(const gedcom::DatabaseModel& model, const fs::path& dir, std::vector<fs::path>& paths,
                       std::string& error) {
    std::vector<fs::path> temporaries;
    bool ok = gedcom::eachdatabasefile(model, [&](gedcom::DatabaseFile& f) {
        fs::path temporary = paths.emplace_back(dir / f.name);
        temporary += ".part";
        temporaries.push_back(temporary);
        return writewhole(temporary, f.bytes, error);
    });
    for (std::size_t i = 0; ok && i < paths.size(); ++i) {
        std::error_code ec;
        fs::rename(temporaries[i], paths[i], ec);
        if (ec) {
            error = "cannot rename " + temporaries[i].string() + ": " + ec.message();
            ok = false;
        }
    }
    if (!ok) {
        std::error_code ignored;
        for (const fs::path& t : temporaries) fs::remove(t, ignored);
    }
    return ok;
}

int runimport(const commands::CommandEntry& entry, const commands::Arguments& args, commands::Streams& io) {
    const std::string prefix = std::string(entry.program) + " " + std::string(entry.name) + ": ";
    auto parsed = commands::readimportrequest(args);
    if (auto* error = std::get_if<commands::UsageError>(&parsed)) {
        commands::showusageerror(entry, error->message, io.err);
        return platform::kUsageStatus;
    }
    commands::ImportRequest& request = std::get<commands::ImportRequest>(parsed);
    // The suite's other programs edit the database: each record belongs to one marriage or one individual.
    gedcom::DatabaseModel model;
    const auto summary = commands::importfile(request, gedcom::MiscLayout::Separate, prefix, io, model);
    if (!summary) return 1;

    const std::string dir(args.value("dir").value_or("."));
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        io.err << prefix << "cannot create " << printable(dir) << ": " << ec.message() << "\n";
        return 1;
    }
    std::vector<fs::path> paths;
    std::string error;
    if (!writeallornothing(model, dir, paths, error)) {
        io.err << prefix << printable(error) << "; nothing was written\n";
        return 1;
    }

    io.out << "imported " << printable(request.gedcomfile) << " into";
    for (const fs::path& path : paths) io.out << " " << printable(path.string());
    io.out << "\n";
    for (const std::string& line : gedcom::summarylines(*summary)) io.out << "  " << line << "\n";
    return 0;
}

}  // namespace

int importcommand(std::span<const std::string> args, commands::Streams& io) {
    static const commands::CommandEntry entry{
        .program = "velmora-db",
        .name = "import",
        .operands = "FILE.ged",
        .purpose = "make a suite database from a GEDCOM file",
        .options = kOptions,
        .minoperands = 1,
        .maxoperands = 1,
        .details = kDetails,
        .run = runimport,
    };
    return commands::runcommand(entry, args, io);
}

}  // namespace ttafel::dbtool
