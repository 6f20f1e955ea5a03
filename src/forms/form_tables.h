#pragma once
#include <span>
#include <string_view>

namespace ttafel::forms {

// One text or field of a screen. Row 0 means the current line (rowoffset);
// column 0 means centred in the full-screen box.
struct FormItem {
    int type;                   // colour pair, and through it how the editor treats the cells
    int row;
    int column;
    std::string_view name;      // empty for fixed texts
    std::string_view templ;     // drawn text; for a field, its width and shape
};

// A place in a form table and the number of items that may be read from it.
struct FormStart {
    const FormItem* first;
    int count;
};

// Item types that carry a meaning for the field editor.
namespace itemtype {
inline constexpr int kFreeText = 7;
inline constexpr int kUpperCase = 8;
inline constexpr int kNumeric = 9;
}  // namespace itemtype

inline constexpr FormItem mainitems[] = {
    {6, 3, 0, "", "* * *  TINY TAFEL Generator  * * *"},
    {6, 5, 5, "", "FILE Names:"},
    {1, 6, 8, "", "NAME File:"},
    {8, 6, 19, "NFS", "              "},
    {1, 7, 8, "", "MISC File:"},
    {8, 7, 19, "MFS", "              "},
    {1, 8, 8, "", "INDX File:"},
    {8, 8, 19, "IFS", "              "},
    {1, 9, 8, "", "REL WORK :"},
    {8, 9, 19, "RFW", "              "},
    {1, 10, 8, "", "SELECT   :"},
    {8, 10, 19, "SFW", "              "},
    {1, 11, 8, "", "TTAFEL   :"},
    {8, 11, 19, "TFW", "              "},
    {6, 5, 38, "", "PRINTER Parameters:"},
    {1, 6, 40, "", "Printer DEST:"},
    {8, 6, 54, "pdest", "     "},
    {1, 6, 61, "", "SETUP #:"},
    {9, 6, 70, "psetup", " "},
    {1, 7, 40, "", "Forms WIDTH:"},
    {9, 7, 53, "fwidth", "   "},
    {1, 7, 58, "", "LENGTH:"},
    {9, 7, 66, "flength", "   "},
    {1, 8, 45, "", "MARGIN:"},
    {9, 8, 53, "fmargin", "  "},
    {1, 8, 58, "", "OFFSET:"},
    {9, 8, 66, "foffset", "   "},
    {6, 9, 38, "", "Export BASE"},
    {1, 9, 62, "", "(      of      )"},
    {4, 9, 63, "slctcnt", "     "},
    {4, 9, 72, "filecnt", "     "},
    {1, 10, 40, "", "A.FullFile  B.SELECT File"},
    {1, 11, 40, "", "C.RELative Work File"},
    {6, 13, 5, "", "PRESS Function Key to Select Option"},
    {1, 14, 8, "", "F1  Change FILE Names"},
    {1, 15, 8, "", "F2  Change PRINTER Parameters"},
    {1, 16, 8, "", "F3  Build  SURNAME Table"},
    {1, 17, 8, "", "F4  Change HEADER Information"},
    {1, 18, 8, "", "F5  Create TTAFEL Report/File"},
    {1, 19, 8, "", "F6  View/Update SURNAME Table"},
    {1, 21, 8, "", "F9  RETURN to MAIN MENU"},
};

inline constexpr FormItem headeritems[] = {
    {6, 14, 53, "", "TTAFEL INFORMATION"},
    {1, 15, 45, "", "NAME:"},
    {7, 15, 50, "NAME", "                             "},
    {1, 16, 45, "", "ADDRESS:"},
    {7, 16, 53, "ADDR1", "                          "},
    {7, 17, 53, "ADDR2", "                          "},
    {7, 18, 53, "ADDR3", "                          "},
    {1, 19, 45, "", "PHONE:"},
    {9, 19, 51, "PHONE", "(000)000-0000"},
    {1, 20, 45, "", "SERVICE:"},
    {7, 20, 53, "SVC", "          "},
    {1, 20, 65, "", "BBS:"},
    {7, 20, 69, "BBS", "          "},
    {1, 21, 45, "", "REMARKS:"},
    {7, 21, 53, "REM1", "                          "},
    {7, 22, 48, "REM2", "                               "},
    {7, 23, 48, "REM3", "                               "},
};

inline constexpr FormItem browseheadingitems[] = {
    {6, 14, 44, "", "DEL  #     AIL  DIL"},
    {5, 23, 44, "", " Interest Levels: 0=  1=. 2=: 3=*  "},
};

inline constexpr FormItem browsecountitems[] = {
    {5, 14, 68, "ABC", "    "},
    {5, 14, 75, "XYZ", "    "},
};

inline constexpr FormItem browselineitems[] = {
    {8, 0, 45, "DFLAG", " "},
    {1, 0, 47, "RCNT", "    "},
    {1, 0, 52, "ABDT", "    "},
    {8, 0, 56, "AIL", " "},
    {1, 0, 57, "DBDT", "    "},
    {8, 0, 61, "DIL", " "},
    {2, 0, 62, "SURNM", "                 "},
};

inline constexpr FormItem browseedititems[] = {
    {8, 0, 45, "DFLAG", " "},
    {8, 0, 56, "AIL", " "},
    {8, 0, 61, "DIL", " "},
};

template <std::size_t N>
constexpr FormStart whole(const FormItem (&items)[N]) {
    return {items, static_cast<int>(N)};
}

// The item of `items` with the name or, for a fixed text, the text `key`. A key
// that names no item stops the compilation where it is used as a constant.
template <std::size_t N>
constexpr const FormItem& item(const FormItem (&items)[N], std::string_view key) {
    for (const FormItem& i : items) {
        if (i.name == key || (i.name.empty() && i.templ == key)) return i;
    }
    throw "no such form item";
}

// The items of `items` from the one `first` names to the one `last` names.
template <std::size_t N>
constexpr FormStart between(const FormItem (&items)[N], std::string_view first,
                            std::string_view last) {
    const FormItem* from = &item(items, first);
    return {from, static_cast<int>(&item(items, last) - from) + 1};
}

// Start points of the readers.
namespace start {
inline constexpr FormStart mainwhole = whole(mainitems);
inline constexpr FormStart filenames = between(mainitems, "NFS", "TFW");
inline constexpr FormStart printerparams = between(mainitems, "Printer DEST:", "foffset");
inline constexpr FormStart exportbase =
    between(mainitems, "Export BASE", "F9  RETURN to MAIN MENU");
inline constexpr FormStart exportcounts = between(mainitems, "slctcnt", "filecnt");
inline constexpr FormStart headerwhole = whole(headeritems);
inline constexpr FormStart browseheading = whole(browseheadingitems);
inline constexpr FormStart browsecounts = whole(browsecountitems);
inline constexpr FormStart browseline = whole(browselineitems);
inline constexpr FormStart browseedit = whole(browseedititems);
}  // namespace start

}  // namespace ttafel::forms
