#pragma once
// Small databases written byte by byte for the surname table's tests.
#include <string>
#include <vector>

#include "test_program.h"

namespace ttafel::testing {

struct FixturePerson {
    std::string surname;
    int year = 0;
    int intflags = 0;
    char sex = 'M';
    int marrptr = 0;  // MISC pointer of the marriage record; 0 none
};

struct FixtureMarriage {
    int spouse1 = 0;
    int spouse2 = 0;
};

struct NameFixture {
    std::vector<FixturePerson> people;       // individual n is people[n - 1]
    std::vector<FixtureMarriage> marriages;  // MISC pointer k is marriages[k - 1]
    std::vector<int> index;                  // INDEX entries; empty: 1 to people.size()
    bool marriedindex = false;
    int sortfield = 1;  // field code of the first sort key

    // Writes the NAME, MISC and INDEX files into the program's directory, names
    // them in its hand-over block and selects every individual.
    void write(TestProgram& tp) const;
};

}  // namespace ttafel::testing
