/*
 * Turns a GEDCOM file into database files on disk. The arguments are parsed first, then the GEDCOM
 * is read into a model in memory, and the output directory is touched only once that import has
 * succeeded. Files then go out through temporary names that are synced before they are renamed.
 * Helpers report failure by returning false with a text in `error`, which importcommand prints and
 * turns into an exit status.
 */
#include "gedcom_command.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

#include "gedcom/database_writer.h"
#include "gedcom/import.h"

namespace ttafel::dbtool {

namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage =
    "usage: velmora-db import FILE.ged [--dir DIR] [--name BASE] [--married-names] [--stop-on-error]\n"
    "         [--charset UTF-8|ANSEL|ANSI|IBMPC]\n"
    "         [--select ancestors:XREF|descendants:XREF]... [--list ancestors:XREF|descendants:XREF]...\n";

// A progress count shows from this many individuals on: fewer go by too quickly to be seen.
constexpr int kProgressFrom = 10000;

// An empty `gedcom` means that no file has been named yet, and an empty `base` that the name is to
// come from the GEDCOM file's own.
struct CommandLine {
    std::string gedcom;
    std::string dir = ".";
    std::string base;
    gedcom::ImportOptions options;
};

bool parseargs(const std::vector<std::string>& args, CommandLine& cl, std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the argument after the option and moves `i` past it, so the loop does not read it
        // again as a file name. `a` still refers to the option itself, so messages name the right
        // one.
        auto value = [&]() -> const std::string* {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return nullptr;
            }
            return &args[++i];
        };
        if (a == "--married-names") {
            cl.options.marriedindex = true;
        } else if (a == "--stop-on-error") {
            cl.options.stoponmalformed = true;
        } else if (a == "--dir" || a == "--name") {
            const std::string* v = value();
            if (!v) return false;
            (a == "--dir" ? cl.dir : cl.base) = *v;
        } else if (a == "--charset") {
            const std::string* v = value();
            if (!v) return false;
            cl.options.charset = gedcom::charsetnamed(gedcom::asciicapitals(*v));
            if (!cl.options.charset) {
                error = gedcom::charsetusage(*v);
                return false;
            }
        } else if (a == "--select" || a == "--list") {
            const std::string* v = value();
            if (!v) return false;
            // These two options may be repeated and their choices add up in the order given, while
            // a repeated --dir, --name or --charset replaces the earlier value.
            gedcom::RelativeChoice choice;
            if (!gedcom::parserelativechoice(*v, choice)) {
                error = gedcom::relativechoiceusage(a, *v);
                return false;
            }
            (a == "--select" ? cl.options.select : cl.options.lists).push_back(choice);
        } else if (a.starts_with("--") || !cl.gedcom.empty()) {
            error = "unexpected argument " + a;
            return false;
        } else {
            cl.gedcom = a;
        }
    }
    if (cl.gedcom.empty()) {
        error = "no GEDCOM file named";
        return false;
    }
    // Done after the loop because --name may follow the file name. A derived name must pass the
    // same check as a given one.
    if (cl.base.empty()) cl.base = gedcom::basenamefrom(cl.gedcom);
    if (!gedcom::validbasename(cl.base)) {
        error = "the base name must be 1 to 8 letters, digits, '_' or '-', not " + cl.base;
        return false;
    }
    return true;
}

bool writewhole(const fs::path& path, const gedcom::Bytes& bytes, std::string& error) {
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link, instead of
    // writing through it.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot write " + path.string() + ": " + std::strerror(errno);
        return false;
    }
    std::size_t done = 0;
    // One write may take fewer bytes than asked: if 4096 of 10000 go out, the next call starts at
    // offset 4096 with 5904 left. An interrupted call is tried again. With no bytes at all the
    // loop is skipped and an empty file counts as success.
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    // The data must reach the disk before the caller renames the file over an older one. The
    // descriptor is closed on failure too, and an error from close also counts.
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
    // Entry i here belongs to entry i of `paths`. Both are added before the write, so the cleanup
    // also finds a file whose write failed.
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
        // A separate error code keeps `error` at the failure that led here; a temporary that does
        // not exist is no error for remove.
        std::error_code ignored;
        for (const fs::path& t : temporaries) fs::remove(t, ignored);
    }
    return ok;
}

}  // namespace

// Returns 2 for a bad command line, 1 when reading, importing or writing fails, and 0 on success.
int importcommand(std::vector<std::string> args, std::ostream& out, std::ostream& err,
                  bool showprogress) {
    CommandLine cl;
    std::string error;
    if (!parseargs(args, cl, error)) {
        err << "velmora-db import: " << error << "\n" << kUsage;
        return 2;
    }
    std::ifstream file(cl.gedcom, std::ios::binary);
    if (!file) {
        err << "velmora-db import: cannot read " << cl.gedcom << "\n";
        return 1;
    }
    bool progressshown = false;
    if (showprogress) {
        // The callback holds references to `err` and `progressshown`, so it must not be called
        // after this function returns. The carriage return makes each count overwrite the last,
        // and the newline after the import keeps later messages off that line.
        cl.options.progress = [&](int done) {
            if (done < kProgressFrom) return;
            err << "\rindividuals read: " << done << std::flush;
            progressshown = true;
        };
    }

    gedcom::DatabaseModel model;
    gedcom::ImportResult result = gedcom::importgedcom(file, cl.options, model);
    if (progressshown) err << "\n";
    // Printed before the result is checked, so the reports also appear when the import fails.
    for (const std::string& m : result.messages) err << cl.gedcom << ": " << m << "\n";
    if (!result.ok) {
        err << "velmora-db import: " << result.error << "\n";
        return 1;
    }

    // An existing directory is no error here. Coming after the import, this creates no directory
    // for a GEDCOM file that was turned down.
    std::error_code ec;
    fs::create_directories(cl.dir, ec);
    if (ec) {
        err << "velmora-db import: cannot create " << cl.dir << ": " << ec.message() << "\n";
        return 1;
    }
    // The files need their names before writeallornothing builds paths from them.
    gedcom::namefiles(model.files, cl.base);
    std::vector<fs::path> paths;
    if (!writeallornothing(model, cl.dir, paths, error)) {
        err << "velmora-db import: " << error << "; nothing was written\n";
        return 1;
    }

    out << "imported " << cl.gedcom << " into";
    for (const fs::path& path : paths) out << " " << path.string();
    out << "\n";
    for (const std::string& line : gedcom::summarylines(result.summary)) out << "  " << line << "\n";
    return 0;
}

}  // namespace ttafel::dbtool
