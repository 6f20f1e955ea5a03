/*
 * Checks a model, then writes each of its files into a folder, stopping at the first failure;
 * files already written stay there.
 */
#include "folder_writer.h"

#include <filesystem>
#include <fstream>

#include "gedcom/database_writer.h"

namespace ttafel::dbtool {

bool writedatabase(const gedcom::DatabaseModel& model, const std::string& dir, std::string& error) {
    // Checked before the disk is touched; an empty text means no problem and also clears an old
    // error.
    error = gedcom::modelproblem(model);
    if (!error.empty()) return false;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        error = "cannot create " + dir + ": " + ec.message();
        return false;
    }
    for (const gedcom::DatabaseFile& f : gedcom::databasefiles(model)) {
        std::filesystem::path path = std::filesystem::path(dir) / f.name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(f.bytes.data()), static_cast<std::streamsize>(f.bytes.size()));
        // Closing flushes the buffer, so testing the stream afterwards also catches a late write
        // error such as a full disk.
        out.close();
        if (!out) {
            error = "cannot write " + path.string();
            return false;
        }
    }
    return true;
}

}  // namespace ttafel::dbtool
