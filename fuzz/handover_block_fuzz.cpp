// The hand-over block reader over any text: it must give a block or an error,
// and a block it accepts must survive being written and read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "platform/handover_block.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ttafel;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto parsed = parseblock(text);
    if (auto* block = std::get_if<HandoverBlock>(&parsed)) {
        auto again = parseblock(formatblock(*block));
        auto* reread = std::get_if<HandoverBlock>(&again);
        if (!reread || formatblock(*reread) != formatblock(*block)) std::abort();
    }
    return 0;
}
