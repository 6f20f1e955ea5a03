#pragma once
// Platform services without a terminal: scripted keys, recorded tones and
// hand-offs, a settable clock. Used by the tests, the fuzzers and the benchmarks.
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/handoff.h"
#include "platform/keyboard.h"
#include "platform/tone.h"

namespace ttafel::platform {

class ScriptedKeyboard : public Keyboard {
public:
    // Queues a key press.
    void type(Key key) { script_.push_back(Step{key, 0}); }
    // Queues every character of `text` as ordinary keys.
    void typetext(std::string_view text);
    // The next `polls` polls find no key (a key pressed only later during a long
    // loop). wait() passes over idle steps.
    void idle(int polls) { script_.push_back(Step{{}, polls}); }

    std::optional<Key> poll() override;
    Key wait() override;
    bool closed() const override { return script_.empty(); }
    std::size_t pending() const { return script_.size(); }
    // Number of wait() calls made when no key was left.
    int waitsafterend() const { return waitsafterend_; }
    // Called at every wait(), before a key is taken: lets a test look at the
    // screen as the user sees it while the program waits.
    std::function<void()> onwait;
    // Called at every poll(), before it looks for a key: lets a test look at
    // the screen between the steps of a loop that polls.
    std::function<void()> onpoll;

private:
    struct Step {
        Key key;
        int idlepolls;  // > 0: an idle step
    };
    std::deque<Step> script_;
    int waitsafterend_ = 0;
};

class RecordingTone : public Tone {
public:
    struct Sound {
        int freq;
        int ticks;
    };
    void sound(int freq, int ticks) override { sounds.push_back({freq, ticks}); }
    std::vector<Sound> sounds;
};

// What a RecordingOutput channel received, kept by the test after the channel is gone.
struct OutputRecord {
    std::string bytes;
    int failures = 0;        // how many of the next writes fail (a printer out of paper)
    int failedwrites = 0;
    bool closed = false;
    bool closefails = false;  // the close reports that earlier output did not arrive
};

class RecordingOutput : public OutputChannel {
public:
    explicit RecordingOutput(OutputRecord& record) : record_(record) {}
    bool write(std::string_view bytes) override;
    bool close() override;

private:
    OutputRecord& record_;
};

class FixedClock : public Clock {
public:
    Date today() override { return date; }
    TimeOfDay now() override { return time; }
    Date date{1993, 12, 21};
    TimeOfDay time{9, 5, 30};
};

class RecordingHandoff : public Handoff {
public:
    struct Start {
        std::string program;
        std::string block;
    };
    bool start(std::string_view program, std::string_view block) override;
    std::vector<Start> starts;
    // How many of the next attempts fail (a missing program, a wrong diskette).
    int failures = 0;
    int attempts = 0;
};

}  // namespace ttafel::platform

namespace ttafel::platform {

// The local file system with relative names taken inside `base`, so that many
// programs can run side by side, each on its own directory. No device is
// available until a test sets its target in devices().
class DirectoryFileSystem : public FileSystem {
public:
    explicit DirectoryFileSystem(std::string base)
        : base_(std::move(base)), posix_(DeviceTable{}) {}
    bool exists(std::string_view name) override;
    std::unique_ptr<RecordFile> openrecords(std::string_view name, int reclen,
                                            Access access) override;
    std::unique_ptr<OutputChannel> openoutput(std::string_view name) override;
    std::unique_ptr<InputFile> openinput(std::string_view path) override;
    std::unique_ptr<Replacement> openreplacement(std::string_view path) override;
    std::unique_ptr<OutputChannel> openappend(std::string_view path) override;
    FileIdentity identity(std::string_view path) override;
    FolderListing listfolder(std::string_view path) override;
    bool samefile(std::string_view output, std::string_view file) override;
    const std::string& base() const { return base_; }
    DeviceTable& devices() { return posix_.devices(); }

private:
    std::string inside(std::string_view name) const;
    std::string base_;
    PosixFileSystem posix_;
};

}  // namespace ttafel::platform
