#pragma once
// Turns a database model into the bytes of the suite's files, and writes them.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "gedcom/database_model.h"
#include "platform/files.h"

namespace ttafel::gedcom {

using Bytes = std::vector<std::uint8_t>;

// The MISC records the writer gives, in the model's layout, and each
// individual's pointers to them.
struct MiscPlan {
    // A record after the header: its spouses (0 none) and its place text
    // (empty none).
    struct Record {
        int spouse1 = 0, spouse2 = 0;
        std::string_view place;
    };
    std::vector<Record> records;  // pointer p is records[p - 1]
    std::vector<int> marrptr;     // by individual number - 1; 0: none
    std::vector<int> placeptr;    // 0: none
    // What a Separate layout could not give a record for lack of pointers.
    int unkeptmarriages = 0;
    int unkeptplaces = 0;
};
MiscPlan miscplan(const DatabaseModel& model);

// The surname an individual is indexed under: the spouse's for a married woman
// when the INDEX is married-name indexed and she does not keep her own. The
// INDEX orders by it as the NAME record holds it: cut or blank-padded to the
// surname field.
std::string_view indexsurname(const DatabaseModel& model, int n);
// Individual numbers in the order of the model's sort keys.
std::vector<int> indexorder(const DatabaseModel& model);

// Takes a file's bytes one part after the other; false once a part could
// not be written.
using Parts = platform::FileSetReplacement::Parts;
// The writers give a file's bytes in parts of at most this many, each as it
// is made, so that no file is held whole.
inline constexpr std::size_t kPartBytes = 64 * 1024;
// Makes one file of the model and gives its bytes to `out`; false when `out`
// refused a part. A file the model does not have gives no bytes.
using MakeFile = bool (*)(const DatabaseModel& model, const Parts& out);
bool writenamefile(const DatabaseModel& model, const Parts& out);
bool writemiscfile(const DatabaseModel& model, const Parts& out);
bool writeindexfile(const DatabaseModel& model, const Parts& out);
bool writeselectfile(const DatabaseModel& model, const Parts& out);  // when the model has a selection
bool writerelfile(const DatabaseModel& model, const Parts& out);     // when the model has lists
bool writesetuptable(const DatabaseModel& model, const Parts& out);  // when the model has setups

// A file's bytes whole, as `make` gives them.
Bytes filebytes(const DatabaseModel& model, MakeFile make);
Bytes namefilebytes(const DatabaseModel& model);
Bytes miscfilebytes(const DatabaseModel& model);
Bytes indexfilebytes(const DatabaseModel& model);
Bytes selectfilebytes(const DatabaseModel& model);  // empty when the model has no selection
Bytes relfilebytes(const DatabaseModel& model);     // empty when the model has no lists
Bytes setuptablebytes(const DatabaseModel& model);  // empty when the model has no setups

// What keeps the model from being written (too many individuals); empty
// when it can be.
std::string modelproblem(const DatabaseModel& model);

// What the files cannot hold of a model that can be written, each a sentence
// that says how much and why: marriages and birth places past the last MISC
// pointer, entries of relative lists past the last record number of the
// relative work file. Empty when they hold it all.
std::vector<std::string> unkeptparts(const DatabaseModel& model);

// One file of the database: its name and what makes its bytes.
struct FileMaker {
    std::string name;
    MakeFile make;
};
// Every file the model has, under the model's file names: the NAME, MISC and
// INDEX files, then the select and relative work files and the printer setup
// table when the model has them.
std::vector<FileMaker> filemakers(const DatabaseModel& model);

// One file of the database: its name and its bytes.
struct DatabaseFile {
    std::string name;
    Bytes bytes;
};
// The same files, each made whole.
std::vector<DatabaseFile> databasefiles(const DatabaseModel& model);

// Base names of databases are DOS names: BASE.NAM fills a 14-character name field.
inline constexpr std::size_t kMaxBaseLength = 8;
// 1 to 8 letters, digits, '_' or '-'.
bool validbasename(std::string_view base);
// The base name a GEDCOM file gives its database: the file's name without its
// extension, in capitals, its letters, digits, '_' and '-' only, cut to
// eight; "GEDCOM" when nothing is left.
std::string basenamefrom(std::string_view gedcompath);
// Names the files BASE.NAM, BASE.MSC, BASE.IDX, BASE.SEL and BASE.REL.
void namefiles(FileNames& files, std::string_view base);

// Writes every file the model has into `files` (the disk, or files in memory).
// Returns false and says why in `error`; a model with a problem writes nothing.
bool writedatabase(const DatabaseModel& model, platform::FileSystem& files, std::string& error);

}  // namespace ttafel::gedcom
