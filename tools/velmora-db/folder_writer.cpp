#include "folder_writer.h"

#include <filesystem>

#include "gedcom/database_writer.h"

namespace ttafel::dbtool {

std::string makefolder(const std::string& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return ec ? "cannot create " + dir + ": " + ec.message() : "";
}

std::string writedatabase(const gedcom::DatabaseModel& model, platform::FileSetReplacement& files) {
    if (std::string problem = gedcom::modelproblem(model); !problem.empty()) return problem;
    const bool written = gedcom::eachfile(model, [&](gedcom::DatabaseFile& f) {
        return files.add(f.name, std::string_view(reinterpret_cast<const char*>(f.bytes.data()),
                                                  f.bytes.size()));
    });
    return written && files.commit() ? "" : files.problem();
}

bool writedatabase(const gedcom::DatabaseModel& model, const std::string& dir, std::string& error) {
    error = makefolder(dir);
    if (!error.empty()) return false;
    platform::FileSetReplacement files(dir);
    error = writedatabase(model, files);
    return error.empty();
}

}  // namespace ttafel::dbtool
