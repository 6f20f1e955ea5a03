#pragma once
#include <string>
#include <string_view>

#include "forms/form_tables.h"

namespace ttafel::settings {

// Printer parameters shown on the main screen. psetup, fwidth and flength are
// copies of bytes of pstring[0]; fmargin and foffset live only in this program.
struct PrinterParams {
    int psetup = 0;
    int fwidth = 0;
    int flength = 0;
    int fmargin = 0;
    int foffset = 0;
};

// The header field named `name` as the form table draws it: its width in blanks,
// or the telephone number's picture.
inline std::string headertemplate(std::string_view name) {
    return std::string(forms::item(forms::headeritems, name).templ);
}

// The telephone number's starting text, which the report takes as none.
inline constexpr std::string_view kNoPhone = forms::item(forms::headeritems, "PHONE").templ;

// The researcher's header information, each value exactly its field's width.
struct HeaderInfo {
    std::string NAME = headertemplate("NAME");
    std::string ADDR1 = headertemplate("ADDR1");
    std::string ADDR2 = headertemplate("ADDR2");
    std::string ADDR3 = headertemplate("ADDR3");
    std::string PHONE = headertemplate("PHONE");
    std::string SVC = headertemplate("SVC");
    std::string BBS = headertemplate("BBS");
    std::string REM1 = headertemplate("REM1");
    std::string REM2 = headertemplate("REM2");
    std::string REM3 = headertemplate("REM3");
};

// The header information value whose field has the name `name`; nullptr for any other name.
inline std::string* headerfield(HeaderInfo& info, std::string_view name) {
    std::string* const fields[] = {&info.NAME, &info.ADDR1, &info.ADDR2, &info.ADDR3, &info.PHONE,
                                   &info.SVC,  &info.BBS,   &info.REM1,  &info.REM2,  &info.REM3};
    constexpr std::string_view names[] = {"NAME", "ADDR1", "ADDR2", "ADDR3", "PHONE",
                                          "SVC",  "BBS",   "REM1",  "REM2",  "REM3"};
    for (std::size_t i = 0; i < std::size(names); ++i) {
        if (names[i] == name) return fields[i];
    }
    return nullptr;
}

}  // namespace ttafel::settings
