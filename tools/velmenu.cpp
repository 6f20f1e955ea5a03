// Stand-in for the suite's menu program VELMENU, which is outside this system:
// a minimal menu that starts the Tiny Tafel program with the hand-over block,
// or ends.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/command_line.h"
#include "platform/environment.h"
#include "platform/handoff.h"
#include "platform/handover_block.h"
#include "platform/text_forms.h"

namespace {

constexpr const char* kUsage = "usage: velmenu\n";
constexpr const char* kHelp =
    "The suite's menu (a stand-in): starts the Tiny Tafel program with the hand-over\n"
    "block in velmora.blk (or the file VELMORA_BLOCK names), or ends.\n"
    "\n"
    "  --help        show this help\n"
    "  --version     show the version\n";

}  // namespace

int main(int argc, char** argv) {
    namespace platform = ttafel::platform;
    if (auto answer = platform::helporversion(argc, argv, "velmenu", kUsage, kHelp)) {
        std::fputs(answer->c_str(), stdout);
        return 0;
    }
    if (argc > 1) {
        std::fputs(kUsage, stderr);
        return platform::kUsageStatus;
    }
    const platform::Environment environment(environ);
    const std::string path = ttafel::platform::blockpath(environment);
    ttafel::platform::PosixFileSystem files;
    const ttafel::BlockFile handed = ttafel::readblockfile(files, path);
    // A missing block is told apart from one that could not be read, because only the first is
    // cured by running velinit; the other reports its own problem.
    if (handed.status == ttafel::BlockFile::Status::kMissing) {
        std::fprintf(stderr, "VELMENU: no hand-over block at %s; run velinit first\n", ttafel::printable(path).c_str());
        return 1;
    }
    if (handed.status == ttafel::BlockFile::Status::kFailed) {
        std::fprintf(stderr, "VELMENU: %s\n", ttafel::printable(handed.problem).c_str());
        return 1;
    }
    // The block is formatted once, before the loop, so each start from this menu hands over the
    // same text even if the file changes meanwhile.
    const std::string text = ttafel::formatblock(handed.block);
    for (;;) {
        std::printf("\n  VELMORA LINEAGE SUITE - menu (stand-in)\n\n"
                    "    1  Tiny Tafel export\n"
                    "    9  End\n\n"
                    "  Choice: ");
        // The prompt ends without a newline, so it might otherwise stay in the buffer while the
        // program waits for input.
        std::fflush(stdout);
        char line[64];
        // End of input ends the menu with status 0, just as choice 9 does. Only the first
        // character of the line is looked at.
        if (!std::fgets(line, sizeof line, stdin) || line[0] == '9') return 0;
        if (line[0] == '1') {
            ttafel::platform::ExecHandoff handoff(environment);
            // On success this process is replaced and start does not return. Reaching the next
            // line therefore means failure, and the menu is shown again.
            handoff.start("ttafel", text);
            std::fprintf(stderr, "VELMENU: cannot start ttafel\n");
        }
    }
}
