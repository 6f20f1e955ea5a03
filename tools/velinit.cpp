// Stand-in for the suite's initialisation program velinit, which is outside
// this system: it writes a default hand-over block and starts VELMENU.
//
//   velinit              write the default block, then start VELMENU
//   velinit --write-only write the default block and end
#include <cstdio>
#include <cstring>

#include "platform/handoff.h"
#include "platform/handover_block.h"
#include "shell/default_block.h"

int main(int argc, char** argv) {
    bool writeonly = argc > 1 && std::strcmp(argv[1], "--write-only") == 0;
    if (argc > 1 && !writeonly) {
        std::fprintf(stderr, "usage: velinit [--write-only]\n");
        return 2;
    }
    const std::string path = ttafel::platform::blockpath();
    const ttafel::HandoverBlock block = ttafel::defaultblock();
    if (writeonly) {
        if (ttafel::writeblockfile(path, block)) return 0;
        std::fprintf(stderr, "velinit: cannot write the hand-over block %s\n", path.c_str());
        return 1;
    }
    ttafel::platform::ExecHandoff handoff;
    handoff.start("VELMENU", ttafel::formatblock(block));
    std::fprintf(stderr, "velinit: cannot start VELMENU (or write %s)\n", path.c_str());
    return 1;
}
