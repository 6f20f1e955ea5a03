#pragma once
#include <string>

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

// The researcher's header information, each value exactly its width.
struct HeaderInfo {
    std::string NAME = std::string(29, ' ');
    std::string ADDR1 = std::string(26, ' ');
    std::string ADDR2 = std::string(26, ' ');
    std::string ADDR3 = std::string(26, ' ');
    std::string PHONE = "(000)000-0000";
    std::string SVC = std::string(10, ' ');
    std::string BBS = std::string(10, ' ');
    std::string REM1 = std::string(26, ' ');
    std::string REM2 = std::string(31, ' ');
    std::string REM3 = std::string(31, ' ');
};

}  // namespace ttafel::settings
