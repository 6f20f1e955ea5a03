// ttafel: the Tiny Tafel export program of the Velmora Lineage Suite.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "commands/command_line.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/handoff.h"
#include "platform/handover_block.h"
#include "platform/text_forms.h"
#include "platform/terminal/terminal.h"
#include "shell/program.h"
#include "shell/startup.h"

// With arguments the exit status is whatever the command returns. Without them it is 2 when the
// hand-over block cannot be read, else the status of the shell program.
int main(int argc, char** argv) {
    // Commands run headless: no hand-over block, no terminal.
    if (argc > 1) return ttafel::commands::runmain(argc, argv);
    const ttafel::platform::Environment environment(environ);
    ttafel::platform::PosixFileSystem files(ttafel::platform::devicesfromenvironment(environment));
    const std::string path = ttafel::platform::blockpath(environment);
    // Read before the terminal object exists, so that a failure can be told in a plain line on
    // stderr.
    ttafel::BlockFile handed = ttafel::readblockfile(files, path);
    if (handed.status == ttafel::BlockFile::Status::kFailed) {
        std::fprintf(stderr, "ttafel: %s\n", ttafel::printable(handed.problem).c_str());
        return 2;
    }

    ttafel::platform::Terminal terminal;
    ttafel::platform::SystemClock clock;
    // Both callbacks hold the terminal by reference, so it has to be declared before the handoff
    // and outlive it.
    ttafel::platform::ExecHandoff handoff(
        environment, [&] { terminal.suspend(); }, [&] { terminal.resume(); });
    ttafel::Program prog(ttafel::Services{terminal, terminal, clock, files, handoff},
                         std::move(handed.block), path);
    terminal.attach(prog.console);
    int status = ttafel::shell::runprogram(prog);
    // Suspended before the messages below are written, so that they do not land on a screen the
    // program still holds.
    terminal.suspend();
    if (!terminal.problem().empty()) std::fprintf(stderr, "ttafel: %s\n", ttafel::printable(terminal.problem()).c_str());
    // Both conditions are needed: a failing status with a tone frequency set in the block is
    // returned without this message.
    if (status != 0 && prog.block.tonefreq == 0) {
        std::fprintf(stderr, "ttafel: the hand-over block is empty and velinit could not be started\n");
    }
    return status;
}
