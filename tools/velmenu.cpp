// Stand-in for the suite's menu program VELMENU, which is outside this system:
// a minimal menu that starts the Tiny Tafel program with the hand-over block,
// or ends.
#include <cstdio>
#include <string>
#include <variant>

#include "platform/command_line.h"
#include "platform/handoff.h"
#include "shell/handover_block.h"

namespace {

bool readfile(const std::string& path, std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char buf[4096];
    while (size_t n = std::fread(buf, 1, sizeof buf, f)) text.append(buf, n);
    std::fclose(f);
    return true;
}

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
    const std::string path = ttafel::platform::blockpath();
    std::string text;
    if (!readfile(path, text)) {
        std::fprintf(stderr, "VELMENU: no hand-over block at %s; run velinit first\n", path.c_str());
        return 1;
    }
    auto parsed = ttafel::parseblock(text);
    if (auto* err = std::get_if<ttafel::BlockError>(&parsed)) {
        std::fprintf(stderr, "VELMENU: the hand-over block %s is damaged: %s\n", path.c_str(),
                     err->message.c_str());
        return 1;
    }
    for (;;) {
        std::printf("\n  VELMORA LINEAGE SUITE - menu (stand-in)\n\n"
                    "    1  Tiny Tafel export\n"
                    "    9  End\n\n"
                    "  Choice: ");
        std::fflush(stdout);
        char line[64];
        if (!std::fgets(line, sizeof line, stdin) || line[0] == '9') return 0;
        if (line[0] == '1') {
            ttafel::platform::ExecHandoff handoff;
            handoff.start("ttafel", text);
            std::fprintf(stderr, "VELMENU: cannot start ttafel\n");
        }
    }
}
