#pragma once
// A PostgreSQL server of the tests' own: a cluster made in a temporary
// folder, reached on a Unix socket there and nowhere else, run as an
// ordinary user when the tests run as root, and stopped with its folder
// removed when the tests end, however they end.
#include <memory>
#include <string>

namespace ttafel::testing {

class PostgresCluster {
public:
    // The cluster of this test program, started on first use; nullptr, with
    // why in `whynot`, when no PostgreSQL server is installed or it would
    // not start.
    static PostgresCluster* shared(std::string* whynot);

    ~PostgresCluster();
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    // A new empty database on the cluster, as a connection URI.
    std::string newdatabase();

private:
    PostgresCluster() = default;
    bool start(std::string* whynot);
    void stop();
    std::string uri(const std::string& database) const;

    std::string folder_;
    std::string bindir_;
    std::string runas_;  // "runuser -u USER -- " as root; empty otherwise
    bool running_ = false;
    int databases_ = 0;
};

}  // namespace ttafel::testing
