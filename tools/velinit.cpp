// Stand-in for the suite's initialisation program velinit, which is outside
// this system: it writes a default hand-over block and starts VELMENU.
//
//   velinit              write the default block, then start VELMENU
//   velinit --write-only write the default block and end
#include <unistd.h>

#include <cstdio>
#include <string_view>

#include "platform/command_line.h"
#include "platform/environment.h"
#include "platform/handoff.h"
#include "platform/handover_block.h"
#include "platform/default_block.h"
#include "platform/text_forms.h"

namespace {

constexpr const char* kUsage = "usage: velinit [--write-only]\n";
constexpr const char* kHelp =
    "Writes the default hand-over block, for the demo database, into velmora.blk\n"
    "(or the file VELMORA_BLOCK names), then starts VELMENU.\n"
    "\n"
    "  --write-only  only write the block\n"
    "  --help        show this help\n"
    "  --version     show the version\n";

}  // namespace

int main(int argc, char** argv) {
    namespace platform = ttafel::platform;
    if (auto answer = platform::helporversion(argc, argv, "velinit", kUsage, kHelp)) {
        std::fputs(answer->c_str(), stdout);
        return 0;
    }
    bool writeonly = argc == 2 && std::string_view(argv[1]) == "--write-only";
    if (argc > 1 && !writeonly) {
        std::fputs(kUsage, stderr);
        return platform::kUsageStatus;
    }
    const platform::Environment environment(environ);
    const std::string path = ttafel::platform::blockpath(environment);
    const ttafel::HandoverBlock block = ttafel::defaultblock();
    if (writeonly) {
        if (ttafel::writeblockfile(path, block)) return 0;
        std::fprintf(stderr, "velinit: cannot write the hand-over block %s\n", ttafel::printable(path).c_str());
        return 1;
    }
    ttafel::platform::ExecHandoff handoff(environment);
    handoff.start("VELMENU", ttafel::formatblock(block));
    std::fprintf(stderr, "velinit: cannot start VELMENU (or write %s)\n", ttafel::printable(path).c_str());
    return 1;
}
