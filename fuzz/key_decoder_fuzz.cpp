// Terminal input decoded key by key, as the keyboard does it: every step takes
// at least one byte and never more than there are, gives a key of the console's
// codes, and once no more input can follow nothing stays unfinished.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ttafel::platform;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    while (!input.empty()) {
        const Decoded d = decodekey(input, false);
        // The function-key prefix at the very end waits for a key press at any speed.
        if (d.status == Decoded::Status::AwaitingKey) break;
        if (d.status == Decoded::Status::Incomplete) std::abort();
        if (d.consumed == 0 || d.consumed > input.size()) std::abort();
        if (d.status == Decoded::Status::Key) {
            const Key& k = d.key;
            if (k.extended() ? (k.ext < 1 || k.ext > 255) : (k.code < 1 || k.code > 255))
                std::abort();
        }
        // With more input possibly on its way the decoder may wait, but never
        // take more than it was given.
        const Decoded waiting = decodekey(input, true);
        if (waiting.consumed > input.size()) std::abort();
        input.remove_prefix(d.consumed);
    }
    return 0;
}
