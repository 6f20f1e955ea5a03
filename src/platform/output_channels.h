#pragma once
// Output channels of the local system and of the console.
#include <memory>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/devices.h"
#include "platform/files.h"

namespace ttafel::platform {

// Opens a path for output. A file is created or emptied; a device, FIFO or
// terminal is opened as it is, without waiting for a reader or a carrier, and a
// terminal passes every byte unchanged. A write whose reader has gone fails.
std::unique_ptr<OutputChannel> openpath(const std::string& path);

// Opens a path to write on at its end, every write at once; a new file is
// made for its owner alone.
std::unique_ptr<OutputChannel> openappending(const std::string& path);

// Opens a device's path, or starts its spooler. Closing the spooler's channel
// waits for it and fails when it did not take the output.
std::unique_ptr<OutputChannel> opentarget(const DeviceTarget& target);

// The console as an output channel: text at the cursor in the colours
// selected, a carriage return to column 1 of the next row (rows 1-24 scroll,
// the status line stays). Nothing wraps.
class ScreenOutput : public OutputChannel {
  public:
    explicit ScreenOutput(Console& console) : console_(console) {}
    bool write(std::string_view bytes) override;
    bool close() override { return true; }

  private:
    Console& console_;
};

}  // namespace ttafel::platform
