/*
 * Turns a database model into files: the model is checked first, each of its files is then added
 * to a replacement set, and the set is committed only after the last one was accepted.
 */
#include "folder_writer.h"

#include <filesystem>

#include "gedcom/database_writer.h"

namespace ttafel::dbtool {

std::string makefolder(const std::string& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // Tests ec, not the return value, because create_directories also returns false for a folder
    // that already exists.
    return ec ? "cannot create " + dir + ": " + ec.message() : "";
}

std::string writedatabase(const gedcom::DatabaseModel& model, platform::FileSetReplacement& files) {
    if (std::string problem = gedcom::modelproblem(model); !problem.empty()) return problem;
    for (const gedcom::FileMaker& f : gedcom::filemakers(model)) {
        if (!files.add(f.name, [&](const platform::FileSetReplacement::Parts& out) { return f.make(model, out); }))
            return files.problem();
    }
    return files.commit() ? "" : files.problem();
}

bool writedatabase(const gedcom::DatabaseModel& model, const std::string& dir, std::string& error) {
    error = makefolder(dir);
    if (!error.empty()) return false;
    platform::FileSetReplacement files(dir);
    error = writedatabase(model, files);
    return error.empty();
}

}  // namespace ttafel::dbtool
