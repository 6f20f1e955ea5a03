#pragma once
// A small database and surname table for the browse screen and the write-back:
// one NAME record per individual, every byte the program does not own filled
// with a pattern, so that a byte-for-byte comparison sees any stray change.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "test_program.h"

namespace ttafel::testing {

inline constexpr std::string_view kUpdateQuestion =
    "Update NAME File with Interest Level Changes? (Y/N)";

struct Person {
    std::string surname;
    int year = 0;
    int intflags = 0;
};

struct Entry {
    int early;  // individual numbers
    int late;
    int rcnt;
    int tflags;
    int sdxkey;
};

// Writes DEMO.NAM and DEMO.MSC (the default block's names) into t's directory.
void writedatabase(TestProgram& t, const std::vector<Person>& people);

// Replaces t's surname table by `entries`, numbered from 1.
void settable(TestProgram& t, const std::vector<Entry>& entries);

// n people "SURNAME01".."SURNAMEnn" born 1801.., and n entries of one individual
// each: entry i is individual i with RCNT i and Soundex key S560.
void writeplaintable(TestProgram& t, int n);

std::vector<std::uint8_t> namefilebytes(const TestProgram& t);

// Queues each key of `keys` by its name.
void typeeach(TestProgram& t, const std::vector<std::string>& keys);

// Offset in the NAME file of individual n's intflags byte.
std::size_t intflagsoffset(int n);

// The screen and the number of tones sounded, as they were at every wait for a key.
class ScreenLog {
  public:
    explicit ScreenLog(TestProgram& t);
    std::size_t size() const { return screens_.size(); }
    const platform::Console& screen(std::size_t k) const { return screens_.at(k); }
    std::string textat(std::size_t k, int row, int col, int len) const;
    std::string statusline(std::size_t k) const { return textat(k, 25, 1, 78); }
    int pairat(std::size_t k, int row, int col) const;
    std::size_t tones(std::size_t k) const { return tones_[k]; }
    // True if any wait saw `text` on the status line.
    bool statusshowed(std::string_view text) const;

  private:
    TestProgram& t_;
    std::vector<platform::Console> screens_;
    std::vector<std::size_t> tones_;
};

}  // namespace ttafel::testing
