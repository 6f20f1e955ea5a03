#pragma once
// A synthetic GEDCOM file for the benchmarks of the import and of ttafel gedcom.
#include <cstdint>
#include <sstream>
#include <string>

namespace ttafel::bench {

// A tree of couples and their children with the usual lines of an export:
// names, sex, birth and death events with dates in several forms and places,
// family links and notes with continuation lines. Every `placeevery`th
// individual has a birth place.
inline std::string synthetictree(int individuals, int placeevery = 1) {
    std::uint32_t seed = 12345;
    auto next = [&seed](int n) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(n));
    };
    const char* given[] = {"John", "Mary", "William", "Elizabeth", "Thomas", "Anna", "Jacob",
                           "Margaretha", "Peter", "Sarah", "Johann", "Catharina"};
    const char* months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                            "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    const char* countries[] = {"England", "Germany", "Sweden", "Norway", "Ohio, USA", "Ontario"};
    auto surname = [](int k) {
        static const char* parts[] = {"Ba", "Kel", "Mor", "Stro", "Wen", "Hal", "Lind", "Ro"};
        static const char* ends[] = {"ley", "mann", "son", "berg", "ton", "ford", "strom", "wick"};
        return std::string(parts[k % 8]) + ends[(k / 8) % 8] + (k >= 64 ? std::to_string(k / 64) : "");
    };

    std::ostringstream g;
    g << "0 HEAD\n1 SOUR BENCH\n1 GEDC\n2 VERS 5.5.1\n2 FORM LINEAGE-LINKED\n1 CHAR UTF-8\n";
    // Individual i (from 1) belongs to family (i + 2) / 3 as husband, wife or
    // child: each family is a couple and one child who founds the next family.
    int families = (individuals + 2) / 3;
    for (int i = 1; i <= individuals; ++i) {
        int family = (i + 2) / 3, role = (i - 1) % 3;  // 0 husband, 1 wife, 2 child
        int year = 1950 - family / 40 - next(30);
        g << "0 @I" << i << "@ INDI\n";
        g << "1 NAME " << given[next(12)] << " /" << surname(role == 1 ? next(12000) : family / 3) << "/\n";
        g << "1 SEX " << (role == 1 ? 'F' : 'M') << "\n";
        g << "1 BIRT\n2 DATE ";
        switch (next(5)) {
            case 0: g << "ABT " << year; break;
            case 1: g << "BET " << year << " AND " << year + 2; break;
            default: g << next(28) + 1 << ' ' << months[next(12)] << ' ' << year;
        }
        g << "\n";
        if (i % placeevery == 0) g << "2 PLAC Town" << next(500) << ", County" << next(60) << ", " << countries[next(6)] << "\n";
        g << "1 DEAT\n2 DATE " << year + 40 + next(40) << "\n2 PLAC Town" << next(500) << "\n";
        if (role == 2 && family < families) g << "1 FAMS @F" << family + 1 << "@\n";
        if (role != 2) g << "1 FAMS @F" << family << "@\n";
        if (role == 2) g << "1 FAMC @F" << family << "@\n";
        g << "1 NOTE Synthetic note for individual " << i << "\n2 CONT with a second line.\n";
    }
    for (int f = 1; f <= families; ++f) {
        g << "0 @F" << f << "@ FAM\n1 HUSB @I" << 3 * f - 2 << "@\n1 WIFE @I" << 3 * f - 1 << "@\n";
        if (3 * f <= individuals) g << "1 CHIL @I" << 3 * f << "@\n";
        g << "1 MARR\n2 DATE " << 1900 - f / 40 << "\n";
    }
    g << "0 TRLR\n";
    return g.str();
}

}  // namespace ttafel::bench
