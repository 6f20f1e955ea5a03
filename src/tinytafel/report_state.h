#pragma once
#include <memory>
#include <string>

#include "platform/files.h"

namespace ttafel::tinytafel {

inline constexpr int kLineWidth = 255;

// The settings of one report (F5) and its output channel.
struct ReportState {
    std::unique_ptr<platform::OutputChannel> output;
    int rptmingroup = 1;
    int rptdest = 0;  // 0 none, 1 SCREEN, 2 PRINTER, 3 FILE
    std::string rptname;
    std::string eolextra;
    int rptmargin = 0;
    int rptoffset = 0;
    int pageline = 0;
    bool abandoned = false;
    bool pausereq = false;
    std::string rptline = std::string(kLineWidth, ' ');
};

}  // namespace ttafel::tinytafel
