/*
 * Starts the built ttafel as a child process and ends it by signal. The constructor puts the
 * child's standard output on a pipe and blocks until a line or the end of output arrives; the port
 * is taken from that line and stays 0 if it has another form. stop() signals the child and reaps
 * it, and the destructor does the same with SIGKILL if that has not happened yet.
 */
#include "service/service_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <regex>

extern char** environ;

namespace ttafel::testing {

ServiceProcess::ServiceProcess(const std::vector<std::string>& args, const std::filesystem::path& dir) {
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The child carries out these actions in the order added, so the pipe is copied to standard
    // output before its original descriptors are closed.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());

    const std::string program = (std::filesystem::path(TTAFEL_BINARY_DIR) / "ttafel").string();
    std::vector<std::string> words{program, "serve", "--listen", "127.0.0.1:0"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While this process held a writing end, the read below would never see the end of output from
    // a child that died without printing a line.
    close(out[1]);
    if (spawned != 0) {
        pid_ = -1;
        close(out[0]);
        return;
    }
    // The first line, byte by byte, so that nothing after it is taken from the pipe.
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') firstline_ += c;
    close(out[0]);
    std::smatch found;
    if (std::regex_match(firstline_, found, std::regex("listening on http://127\\.0\\.0\\.1:([0-9]+)/")))
        port_ = std::stoi(found[1]);
}

ServiceProcess::~ServiceProcess() {
    if (pid_ > 0) stop(SIGKILL);
}

int ServiceProcess::stop(int signal) {
    if (pid_ <= 0) return -1;
    kill(pid_, signal);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // A reaped pid may be given to another process. Clearing it makes a second stop() return -1
    // and keeps the destructor from signalling a stranger.
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace ttafel::testing
