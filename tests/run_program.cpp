/*
 * Spawns a built program with its three standard streams redirected, waits for it to end and
 * gathers exit status and output into one value. A fresh temporary directory holds the two capture
 * files, which are read only after the wait has returned.
 */
#include "run_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

extern char** environ;

namespace ttafel::testing {

namespace {

std::string readall(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

}  // namespace

ProgramRun runbuilt(std::string_view name, const std::vector<std::string>& args,
                    const std::filesystem::path& dir) {
    // The output goes to files outside `dir`, so what the program writes there is all there is.
    std::string capture = (std::filesystem::temp_directory_path() / "ttafel-run-XXXXXX").string();
    ProgramRun run;
    // mkdtemp fills in the X's in place, so the two paths below must be built after it. On failure
    // the caller gets the status -1 and empty output.
    if (!mkdtemp(capture.data())) return run;
    const std::string out = capture + "/out";
    const std::string err = capture + "/err";

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());

    const std::string program = (std::filesystem::path(TTAFEL_BINARY_DIR) / name).string();
    // These pointers borrow from `program` and `args`, which both outlive the spawn call.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e) {
        if (!std::string_view(*e).starts_with("VELMORA_BLOCK=")) envp.push_back(*e);
    }
    envp.push_back(nullptr);

    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        // A signal can interrupt the wait before the child has ended, so EINTR means waiting
        // again.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // Exit code 3 gives 3 and a kill by signal 9 gives 137; a failed spawn leaves -1.
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        run.out = readall(out);
        run.err = readall(err);
    }
    posix_spawn_file_actions_destroy(&actions);
    std::error_code ignored;
    std::filesystem::remove_all(capture, ignored);
    return run;
}

}  // namespace ttafel::testing
