#pragma once
// Where the suite's printer and serial port names lead on this system.
#include <string>
#include <string_view>
#include <vector>

#include "platform/environment.h"

namespace ttafel::platform {

// A file or device path or, when there is none, a spooler program that reads
// the output on its standard input. With neither the device is not available
// and opening it fails.
struct DeviceTarget {
    std::string path;
    std::vector<std::string> command;  // the program and fixed arguments; no shell
};

struct DeviceTable {
    DeviceTarget lpt1, lpt2, com1, com2;

    // The target of "LPT1:", "LPT2:", "COM1:" or "COM2:" (trailing blanks aside);
    // nullptr for any other name.
    const DeviceTarget* find(std::string_view name) const;
    DeviceTarget* find(std::string_view name);
};

// Both printers to the print spooler (lp), the serial ports to /dev/ttyS0 and /dev/ttyS1.
DeviceTable systemdevices();
// systemdevices(), with the environment's TTAFEL_LPT1, TTAFEL_LPT2, TTAFEL_COM1
// and TTAFEL_COM2 as the device's path where they are set and not empty.
DeviceTable devicesfromenvironment(const Environment& environment);

// The program's own screen; the report opens it on the console, not as a file.
inline constexpr std::string_view kScreenDevice = "SCRN:";

}  // namespace ttafel::platform
