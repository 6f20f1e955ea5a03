// ttafel collection: Tiny Tafels added from files and folders with their
// tokens kept apart, listed and removed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "commands/temp_folder.h"
#include "run_program.h"

namespace ttafel::commands {
namespace {

using testing::runbuilt;

// Holds a single data line, which is why the CSV row for such a file ends in ",1".
std::string tafel(const std::string& name) { return "N " + name + "\nZ 1\nA261 1710 1765 ASHCRAFT\\Ohio\n"; }

std::string readfile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// Counts occurrences that do not overlap. The part must not be empty, or the position would not
// advance.
std::size_t count(const std::string& text, std::string_view part) {
    std::size_t n = 0;
    for (std::size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size()) ++n;
    return n;
}

TEST(CollectionCommand, AddsFilesAndFoldersAndKeepsTheirTokensForTheOwnerAlone) {
    testing::TempFolder folder;
    folder.write("one.tt", tafel("Ann"));
    // The name carries terminal control characters, which the listing below must show as ^[ and
    // ^G. The upper-case ending checks that a folder search finds .TT too.
    folder.write("more/two.TT", tafel("Bob \x1b]0;title\x07"));
    folder.write("more/three.tt", tafel("Cy"));
    folder.write("broken.tt", "N Nobody\n");
    const testing::ProgramRun added = runbuilt(
        "ttafel", {"collection", "add", "--db", "c.sqlite", "--tokens", "tokens.csv", "one.tt", "more", "broken.tt"},
        folder.path);
    EXPECT_EQ(added.status, 1);  // broken.tt was not added
    EXPECT_EQ(added.out, "");
    EXPECT_EQ(added.err, "ttafel collection add: broken.tt: not usable for matching (see ttafel check); not added\n");
    const std::string tokens = readfile(folder.path / "tokens.csv");
    EXPECT_TRUE(tokens.starts_with("file,id,token,lines\none.tt,")) << tokens;
    // The header and one row for each of the three files added; broken.tt gets none.
    EXPECT_EQ(count(tokens, "\n"), 4u) << tokens;
    struct stat s {};
    ASSERT_EQ(stat((folder.path / "tokens.csv").c_str(), &s), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for group or others.
    EXPECT_EQ(s.st_mode & 0777, 0600u);

    // A second run adds its tokens below the first run's.
    EXPECT_EQ(runbuilt("ttafel", {"collection", "add", "--db", "c.sqlite", "--tokens", "tokens.csv", "one.tt"},
                       folder.path)
                  .status,
              0);
    // The header is written once, not again when rows are appended.
    EXPECT_EQ(count(readfile(folder.path / "tokens.csv"), "file,id"), 1u);

    const testing::ProgramRun listed = runbuilt("ttafel", {"collection", "list", "--db", "c.sqlite"}, folder.path);
    EXPECT_EQ(listed.status, 0);
    // Four submissions are stored by now, since adding one.tt again makes a new one, and the
    // listing has one line more than that. After the removal below it has four lines.
    EXPECT_EQ(count(listed.out, "\n"), 5u) << listed.out;
    EXPECT_TRUE(listed.out.find("Bob ^[]0;title^G") != std::string::npos) << listed.out;

    // Skips the seven characters of "one.tt," and takes the 16 of the id. The text was read before
    // the second run, so this is the first submission of one.tt.
    const std::string id = tokens.substr(tokens.find("one.tt,") + 7, 16);
    const testing::ProgramRun removed =
        runbuilt("ttafel", {"collection", "remove", "--db", "c.sqlite", id, "nosuchid"}, folder.path);
    // An unknown id gives status 1 but does not stop the removal of the known one.
    EXPECT_EQ(removed.status, 1);
    EXPECT_EQ(removed.out, "removed " + id + "\n");
    EXPECT_EQ(removed.err, "ttafel collection remove: nosuchid: no submission has this id\n");
    EXPECT_EQ(count(runbuilt("ttafel", {"collection", "list", "--db", "c.sqlite"}, folder.path).out, "\n"), 4u);
}

TEST(CollectionCommand, PrintsTheTokensWhenNoFileIsNamed) {
    testing::TempFolder folder;
    folder.write("one.tt", tafel("Ann"));
    const testing::ProgramRun added = runbuilt("ttafel", {"collection", "add", "--db", "c.sqlite", "one.tt"}, folder.path);
    EXPECT_EQ(added.status, 0);
    // Without --tokens the same CSV goes to standard output, header included.
    EXPECT_TRUE(added.out.starts_with("file,id,token,lines\none.tt,")) << added.out;
    EXPECT_TRUE(added.out.ends_with(",1\n")) << added.out;
}

TEST(CollectionCommand, RefusesWhatItCannotDo) {
    testing::TempFolder folder;
    // An unknown action, missing operands, an operand or option that list does not take, and no
    // action at all must each end in status 2 with the usage text.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"collection", "frob"}, {"collection", "add"}, {"collection", "remove"}, {"collection", "list", "x"},
             {"collection", "list", "--tokens", "t.csv"}, {"collection"}}) {
        const testing::ProgramRun run = runbuilt("ttafel", args, folder.path);
        EXPECT_EQ(run.status, 2) << args.back();
        EXPECT_TRUE(run.err.find("usage: ttafel collection") != std::string::npos) << run.err;
    }
}

}  // namespace
}  // namespace ttafel::commands
