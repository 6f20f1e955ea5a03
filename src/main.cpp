// ttafel: the Tiny Tafel export program of the Velmora Lineage Suite.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <variant>

#include "commands/command_line.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/handoff.h"
#include "platform/terminal/terminal.h"
#include "shell/handover_block.h"
#include "shell/program.h"
#include "shell/startup.h"

namespace {

// Reads the hand-over block. No block file means an empty block.
bool readblock(const std::string& path, ttafel::HandoverBlock& block) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        if (errno == ENOENT) return true;
        std::fprintf(stderr, "ttafel: cannot read the hand-over block %s: %s\n", path.c_str(),
                     std::strerror(errno));
        return false;
    }
    std::string text;
    char buf[4096];
    while (size_t n = std::fread(buf, 1, sizeof buf, f)) text.append(buf, n);
    bool readerror = std::ferror(f);
    std::fclose(f);
    if (readerror) {
        std::fprintf(stderr, "ttafel: cannot read the hand-over block %s\n", path.c_str());
        return false;
    }
    auto parsed = ttafel::parseblock(text);
    if (auto* err = std::get_if<ttafel::BlockError>(&parsed)) {
        std::string where = err->line > 0 ? " at line " + std::to_string(err->line) : "";
        std::fprintf(stderr, "ttafel: the hand-over block %s is damaged%s: %s\n", path.c_str(),
                     where.c_str(), err->message.c_str());
        return false;
    }
    block = std::get<ttafel::HandoverBlock>(std::move(parsed));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Commands run headless: no hand-over block, no terminal.
    if (argc > 1) return ttafel::commands::runmain(argc, argv);
    const std::string path = ttafel::platform::blockpath();
    ttafel::HandoverBlock block;
    if (!readblock(path, block)) return 2;

    ttafel::platform::Terminal terminal;
    ttafel::platform::SystemClock clock;
    ttafel::platform::PosixFileSystem files(ttafel::platform::devicesfromenvironment());
    ttafel::platform::ExecHandoff handoff([&] { terminal.suspend(); }, [&] { terminal.resume(); });
    ttafel::Program prog(ttafel::Services{terminal, terminal, clock, files, handoff},
                         std::move(block));
    terminal.attach(prog.console);
    int status = ttafel::shell::runprogram(prog);
    terminal.suspend();
    if (!terminal.problem().empty()) std::fprintf(stderr, "ttafel: %s\n", terminal.problem().c_str());
    if (status != 0 && prog.block.tonefreq == 0) {
        std::fprintf(stderr, "ttafel: the hand-over block is empty and velinit could not be started\n");
    }
    return status;
}
