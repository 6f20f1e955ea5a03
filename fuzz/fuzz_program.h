#pragma once
// A whole program on the test console over files in memory, for the fuzz targets.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "database/record_layouts.h"
#include "platform/doubles/fault_injection.h"
#include "platform/doubles/scripted.h"
#include "platform/handover_block.h"
#include "platform/memory_files.h"
#include "platform/text.h"
#include "platform/default_block.h"
#include "shell/program.h"

namespace ttafel::fuzzing {

inline constexpr int kMaxWaitsAfterEnd = 1000;

struct FuzzProgram {
    // `failat` > 0: file operation number `failat` fails (see FaultyFileSystem).
    explicit FuzzProgram(std::int64_t failat = 0, HandoverBlock block = defaultblock())
        : faulty(files, failat),
          prog(Services{keyboard, tone, clock,
                        failat > 0 ? static_cast<platform::FileSystem&>(faulty) : files, handoff},
               std::move(block)) {
        // Once every key is used, each wait answers Esc; a prompt that keeps
        // asking after that would never end.
        keyboard.onwait = [this] {
            ++waits;
            if (keyboard.waitsafterend() > kMaxWaitsAfterEnd) std::abort();
        };
    }

    // Puts `bytes` into the file the block's fname[index] names.
    void putfile(int index, std::string_view bytes) {
        std::string name(platform::trimname(prog.block.fname[static_cast<std::size_t>(index)]));
        files.files[name] = platform::MemoryFileSystem::Bytes(bytes.begin(), bytes.end());
    }
    void putfile(int index, const platform::MemoryFileSystem::Bytes& bytes) {
        putfile(index, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    const platform::MemoryFileSystem::Bytes& file(int index) {
        return files.files[std::string(
            platform::trimname(prog.block.fname[static_cast<std::size_t>(index)]))];
    }

    platform::ScriptedKeyboard keyboard;
    platform::RecordingTone tone;
    platform::FixedClock clock;
    platform::RecordingHandoff handoff;
    platform::MemoryFileSystem files;
    platform::FaultyFileSystem faulty;
    Program prog;
    int waits = 0;  // key waits so far: each message or prompt waits once
};

// Takes the fuzz input apart from the front: single bytes, then the rest.
class InputReader {
  public:
    InputReader(const std::uint8_t* data, std::size_t size)
        : rest_(reinterpret_cast<const char*>(data), size) {}
    int byte() {
        if (rest_.empty()) return 0;
        const int b = static_cast<unsigned char>(rest_.front());
        rest_.remove_prefix(1);
        return b;
    }
    int int16() {
        const int low = byte();
        return static_cast<std::int16_t>(low | byte() << 8);
    }
    // A text of up to `maxlength` bytes: a length byte, then the bytes.
    std::string text(std::size_t maxlength) {
        const std::size_t length = std::min<std::size_t>(byte() % (maxlength + 1), rest_.size());
        std::string out(rest_.substr(0, length));
        rest_.remove_prefix(length);
        return out;
    }
    std::string_view rest() const { return rest_; }

  private:
    std::string_view rest_;
};

// The stamp of the NAME file the other files are checked against.
inline constexpr std::string_view kStamp = "VELDB1";

// A NAME file that holds only its header, for `count` individuals.
inline std::string nameheader(int count) {
    namespace name = database::layout::name;
    std::string header(name::kRecordLength, ' ');
    header[name::kSignature] = 'N';
    putint16(reinterpret_cast<std::uint8_t*>(header.data()) + name::kIndivCount,
             static_cast<std::int16_t>(count));
    header.replace(name::kStamp, kStamp.size(), kStamp);
    return header;
}

// Stops the run when a record accessor gives anything but what the file holds:
// record r of `raw` (records of `Length` bytes) when `designated` and the file
// holds it whole, nothing otherwise.
template <int Length, typename Read>
void checkrecord(Read read, std::string_view raw, std::int64_t r, bool designated) {
    const auto got = read();
    const bool held = r >= 1 && static_cast<std::uint64_t>(r * Length) <= raw.size();
    if (got.has_value() != (designated && held)) std::abort();
    if (got && std::string_view(reinterpret_cast<const char*>(got->bytes.data()), Length) !=
                   raw.substr(static_cast<std::size_t>((r - 1) * Length), Length)) {
        std::abort();
    }
}

}  // namespace ttafel::fuzzing
