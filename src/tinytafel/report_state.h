#pragma once
#include <memory>
#include <optional>
#include <string>

#include "database/failure.h"
#include "platform/files.h"

namespace ttafel::tinytafel {

inline constexpr int kLineWidth = 255;

// Where a report goes (rptdest).
namespace dest {
inline constexpr int kNone = 0;  // the user left with Esc
inline constexpr int kScreen = 1;
inline constexpr int kPrinter = 2;
inline constexpr int kFile = 3;
}  // namespace dest

// The settings of one report (F5) and its output channel.
struct ReportState {
    std::unique_ptr<platform::OutputChannel> output;
    int rptmingroup = 1;
    int rptdest = dest::kNone;
    std::string rptname;
    std::string eolextra;
    int rptmargin = 0;
    int rptoffset = 0;
    int pageline = 0;
    bool abandoned = false;
    // Why the report was given up, when the user did not give it up.
    std::optional<database::Failure> failure;
    bool pausereq = false;
    int rptentry = 0;  // table index the WAITING prompt shows; 0 before the first surname line
    std::string rptline = std::string(kLineWidth, ' ');
};

}  // namespace ttafel::tinytafel
