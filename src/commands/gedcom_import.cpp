/*
 * Turns a command line into an import request, then runs that request into a database model.
 * readimportrequest comes first and stops at the first wrong option with a UsageError. importfile
 * then reads the GEDCOM file, tells of trouble on standard error, and gives the summary, or an
 * empty optional when the import failed.
 */
#include "commands/gedcom_import.h"

#include <ostream>

#include "gedcom/charset.h"
#include "gedcom/database_writer.h"
#include "gedcom/lines.h"
#include "platform/input_stream.h"
#include "platform/text_forms.h"

namespace ttafel::commands {

namespace {

// A progress count shows from this many individuals on: fewer go by too quickly to be seen.
constexpr int kProgressFrom = 10000;

}  // namespace

std::variant<ImportRequest, UsageError> readimportrequest(const Arguments& args) {
    ImportRequest request;
    // at() throws on an empty list, so a command using this must require at least one operand.
    request.gedcomfile = args.operands.at(0);
    gedcom::ImportOptions& options = request.options;
    options.marriedindex = args.has("married-names");
    options.stoponmalformed = args.has("stop-on-error");
    if (const auto charset = args.value("charset")) {
        // The name is capitalised before the lookup, so utf-8 and UTF-8 ask for the same set.
        options.charset = gedcom::charsetnamed(gedcom::asciicapitals(*charset));
        if (!options.charset) return UsageError{gedcom::charsetusage(*charset)};
    }
    for (const auto& [name, value] : args.options) {
        if (name != "select" && name != "list") continue;
        gedcom::RelativeChoice choice;
        if (!gedcom::parserelativechoice(value, choice))
            return UsageError{gedcom::relativechoiceusage("--" + std::string(name), value)};
        (name == "select" ? options.select : options.lists).push_back(choice);
    }
    const auto base = args.value("name");
    request.base = base ? std::string(*base) : gedcom::basenamefrom(request.gedcomfile);
    // A name derived from the file is checked as a given one is, so a file whose name yields no
    // valid base needs --name.
    if (!gedcom::validbasename(request.base))
        return UsageError{"the base name must be 1 to 8 letters, digits, '_' or '-', not " +
                          request.base};
    return request;
}

std::optional<gedcom::ImportSummary> importfile(platform::FileSystem& files, ImportRequest& request,
                                                gedcom::MiscLayout layout,
                                                std::string_view prefix, Streams& io,
                                                gedcom::DatabaseModel& model) {
    const std::string shown = printable(request.gedcomfile);
    platform::InputStream in(files.openinput(request.gedcomfile));
    if (!in.problem().empty()) {
        io.err << prefix << shown << ": cannot read: " << in.problem() << '\n';
        return std::nullopt;
    }
    std::size_t progresswidth = 0;  // of the progress line shown; cleared after the import
    if (io.errterminal) {
        // The callback holds references to locals of this call, so it must be taken out of the
        // request again before the function returns.
        request.options.progress = [&](int done) {
            if (done < kProgressFrom) return;
            const std::string line =
                std::string(prefix) + std::to_string(done) + " individuals read";
            io.err << '\r' << line << std::flush;
            progresswidth = line.size();
        };
    }
    const gedcom::ImportResult result = gedcom::importgedcom(in, request.options, model);
    request.options.progress = nullptr;
    // Blanks as wide as the last count wipe it, so the messages below start on an empty line.
    if (progresswidth > 0) io.err << '\r' << std::string(progresswidth, ' ') << '\r' << std::flush;
    // A read that failed ended the file early: what was imported is not all of it.
    if (!in.problem().empty()) {
        io.err << prefix << shown << ": cannot read: " << in.problem() << '\n';
        return std::nullopt;
    }
    // These come out before the result is checked, so a failed import still shows what was noted
    // on the way.
    for (const std::string& m : result.messages) io.err << shown << ": " << printable(m) << '\n';
    if (!result.ok) {
        io.err << prefix << shown << ": " << printable(result.error) << '\n';
        return std::nullopt;
    }
    gedcom::namefiles(model.files, request.base);
    // Set before the model is asked which parts its files cannot hold.
    model.misclayout = layout;
    for (const std::string& part : gedcom::unkeptparts(model))
        io.err << shown << ": warning: " << part << '\n';
    return result.summary;
}

}  // namespace ttafel::commands
