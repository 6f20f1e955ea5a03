#pragma once
// `ttafel serve` as a process of its own, started on a free port: what it
// printed first tells where it listens.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace ttafel::testing {

class ServiceProcess {
public:
    // Starts the built ttafel with `serve --listen 127.0.0.1:0` and `args`
    // in `dir`, and waits for its first line.
    ServiceProcess(const std::vector<std::string>& args, const std::filesystem::path& dir);
    // Kills it if it still runs.
    ~ServiceProcess();
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    bool started() const { return port_ > 0; }
    const std::string& firstline() const { return firstline_; }
    int port() const { return port_; }

    // Sends the signal and waits for the end: the exit status, or 128 + the
    // signal that ended it.
    int stop(int signal);

private:
    pid_t pid_ = -1;
    std::string firstline_;
    int port_ = 0;
};

}  // namespace ttafel::testing
