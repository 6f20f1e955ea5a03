#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "platform/environment.h"

namespace ttafel::platform {

// Ends this program and starts another program of the suite in its place,
// handing it the hand-over block (already in its file form).
class Handoff {
public:
    virtual ~Handoff() = default;
    // On success the real hand-off never returns. Returns false when the program
    // could not be started; nothing of this program has changed then.
    virtual bool start(std::string_view program, std::string_view block) = 0;
};

// Where the hand-over block lives: $VELMORA_BLOCK, or "velmora.blk" in the
// current directory (the suite runs in its data directory).
std::string blockpath(const Environment& environment);

// Where the suite's programs are found: $VELMORA_BIN, or the directory of the
// running executable; a program not found there is looked up on PATH.
std::string programpath(std::string_view program, const Environment& environment);

// The real hand-off: the block file is replaced atomically (written to a
// temporary file beside it, flushed, renamed over it), then the program is
// executed in place of this process. The block and the programs are where
// `environment` says.
class ExecHandoff : public Handoff {
public:
    // `suspend` gives the terminal back right before exec; `resume` takes it
    // again when exec failed and this program goes on.
    explicit ExecHandoff(const Environment& environment, std::function<void()> suspend = {},
                         std::function<void()> resume = {})
        : environment_(environment), suspend_(std::move(suspend)), resume_(std::move(resume)) {}
    bool start(std::string_view program, std::string_view block) override;

private:
    const Environment environment_;
    std::function<void()> suspend_;
    std::function<void()> resume_;
};

// Writes `contents` to `path` atomically. Returns false (and leaves any old file
// untouched) on failure.
bool writefileatomically(const std::string& path, std::string_view contents);

}  // namespace ttafel::platform
