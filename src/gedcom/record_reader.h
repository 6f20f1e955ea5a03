#pragma once
// The INDI and FAM records of a file read into what the import keeps of
// them. Each needs the record alone (and the charset, once known), so that
// the records of a large file can be read on several threads.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gedcom/charset.h"
#include "gedcom/database_model.h"
#include "gedcom/lines.h"

namespace ttafel::gedcom {

// A report about a line of the file, as the import gives it.
std::string linereport(int line, std::string_view text);

// Where an individual's texts come from: values of the record's lines as
// written, which become code page 437 once the charset is known.
struct PersonTexts {
    std::optional<std::string_view> name, surn, spfx, givn;  // the NAME line chosen and its parts
    std::vector<std::string_view> places;  // the place of each birth, then of each christening

    void clear() {
        name = surn = spfx = givn = std::nullopt;
        places.clear();
    }
    // Whether the texts read the same in every charset.
    bool charsetfree() const;
};

// The texts in code page 437 set into `out`: its surname, given names and
// birthplace. Characters written as "?" are counted in `losses`.
void settexts(const PersonTexts& texts, Charset charset, int& losses, Individual& out);

// What an INDI record gives. Its views are of the record's texts.
struct IndividualRecord {
    Individual individual;  // its texts set, unless they wait for the charset
    bool textswait = false;
    PersonTexts texts;      // where its texts come from
    std::vector<std::string_view> spouses, parents;  // the families its FAMS and FAMC lines name
    std::vector<std::string> reports;  // about its lines
    int lostcharacters = 0;            // written as "?" in its texts
};

// A spouse or child line of a FAM record.
struct FamilyMember {
    enum class Role : char { Husband, Wife, Child };
    Role role;
    int line;
    std::string_view pointer;  // the individual's cross-reference
};

// The members a FAM record names, in the order of its lines.
void readfamily(const std::vector<GedcomLine>& lines, std::vector<FamilyMember>& out);

class IndividualReader {
public:
    // `charset`: the file's, when it is known before the file's end; else
    // texts that do not read the same in every charset wait for it.
    explicit IndividualReader(std::optional<Charset> charset) : charset_(charset) {}

    // Of the INDI record whose lines these are.
    void read(const std::vector<GedcomLine>& lines, IndividualRecord& out);

private:
    void readname(const std::vector<GedcomLine>& lines, int name, PersonTexts& out);
    void readevent(const std::vector<GedcomLine>& lines, int event, IndividualRecord& out);

    std::optional<Charset> charset_;
    std::vector<int> births_, christenings_;  // the record's lines of those events
};

}  // namespace ttafel::gedcom
