#pragma once
// F3 and F5 to FILE typed on the full-screen program with given answers, and
// the report it leaves: what the headless paths are compared with.
#include <string>
#include <vector>

#include "database/database_fixture.h"
#include "platform/files.h"
#include "surnames/table_build.h"
#include "test_program.h"
#include "tinytafel/report_options.h"

namespace ttafel::testing {

struct Answers {
    char base;  // 'A'..'C'
    surnames::BuildLimits limits;
    tinytafel::ReportAnswers report;
    bool tablefills = false;  // one more message of the build waits for a key
};

// The keys that give `a` at the questions of F3 and F5, the report going to FILE.
inline std::vector<std::string> sessionkeys(const Answers& a) {
    std::vector<std::string> keys = {"F3",      std::string(1, a.base),
                                     "CtrlEnd", std::to_string(a.limits.maxsurnames),
                                     "Enter",   std::to_string(a.limits.minlevel)};
    if (a.limits.minlevel == 0) {
        keys.insert(keys.end(), {"CtrlEnd", std::to_string(a.limits.mingroup), "Enter"});
    }
    keys.insert(keys.end(), {"idle:5000", "x"});
    if (a.tablefills) keys.push_back("x");
    keys.insert(keys.end(), {"F5", std::to_string(a.report.sequence), "idle:5000",
                             std::to_string(a.report.minlevel)});
    if (a.report.minlevel == 0) {
        keys.insert(keys.end(), {"CtrlEnd", std::to_string(a.report.mingroup), "Enter"});
    }
    keys.insert(keys.end(), {"3", "idle:5000", "x"});
    return keys;
}

inline std::string reportbytes(const TestProgram& t) {
    const auto bytes =
        testing::readbytes(t, platform::trimname(t.prog.block.fname[fnames::kTtafelFile]));
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace ttafel::testing
