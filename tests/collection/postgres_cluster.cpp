/*
 * Runs a throwaway PostgreSQL server for the test program. The first call of shared has start find
 * the server's programs, make a temporary folder, and run initdb and then pg_ctl there; later
 * calls give the same cluster or the same reason for its absence. On the running server
 * newdatabase creates one numbered database a call and returns its URI. The steps share folder_:
 * while it is empty, stop has nothing to do.
 */
#include "collection/postgres_cluster.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "collection/postgres_database.h"

namespace ttafel::testing {

namespace {

namespace fs = std::filesystem;

// Where the server's programs are: pg_config's answer, else the newest
// versioned folder of Debian's packages.
std::string serverbindir() {
    if (FILE* pipe = ::popen("pg_config --bindir 2>/dev/null", "r")) {
        char buffer[512] = {};
        // popen starts a shell, so it succeeds even where pg_config is missing; the failed read is
        // what then leads on to Debian's folders.
        const bool read = std::fgets(buffer, sizeof buffer, pipe) != nullptr;
        ::pclose(pipe);
        std::string dir = read ? buffer : "";
        while (!dir.empty() && (dir.back() == '\n' || dir.back() == ' ')) dir.pop_back();
        if (!dir.empty() && fs::exists(fs::path(dir) / "initdb")) return dir;
    }
    std::string newest;
    std::error_code ec;
    // With ec given, a missing folder yields no entries instead of an exception, and the result
    // stays empty.
    for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", ec)) {
        const fs::path dir = entry.path() / "bin";
        if (fs::exists(dir / "initdb") && dir.string() > newest) newest = dir.string();
    }
    return newest;
}

int run(const std::string& command) { return std::system(command.c_str()); }

// Stops the cluster when the test program ends without its teardown.
class StopAtTheEnd : public ::testing::Environment {
public:
    explicit StopAtTheEnd(PostgresCluster* cluster) : cluster_(cluster) {}
    void TearDown() override { delete cluster_; }

private:
    PostgresCluster* cluster_;
};

}  // namespace

PostgresCluster* PostgresCluster::shared(std::string* whynot) {
    static std::once_flag once;
    static PostgresCluster* cluster = nullptr;
    static std::string failure;
    // A failed start returns normally, so it counts as the one call: it is not tried again, and
    // its reason is kept for later callers.
    std::call_once(once, [] {
        auto made = std::unique_ptr<PostgresCluster>(new PostgresCluster);
        if (!made->start(&failure)) return;
        cluster = made.release();
        ::testing::AddGlobalTestEnvironment(new StopAtTheEnd(cluster));
    });
    if (!cluster && whynot) *whynot = failure;
    return cluster;
}

bool PostgresCluster::start(std::string* whynot) {
    bindir_ = serverbindir();
    if (bindir_.empty()) {
        *whynot = "no PostgreSQL server is installed (Debian's postgresql package)";
        return false;
    }
    std::string pattern = (fs::temp_directory_path() / "ttafel-postgres-XXXXXX").string();
    // mkdtemp writes the name it chose over the X's in pattern, which is why folder_ is set from
    // it only afterwards.
    if (!::mkdtemp(pattern.data())) {
        *whynot = "cannot make a temporary folder";
        return false;
    }
    folder_ = pattern;
    if (::geteuid() == 0) {
        // The server refuses to run as root.
        const passwd* user = ::getpwnam("postgres");
        if (!user) user = ::getpwnam("nobody");
        // mkdtemp opens the folder to its owner alone, so the server's user must own it to make
        // its data there.
        if (!user || ::chown(folder_.c_str(), user->pw_uid, user->pw_gid) != 0) {
            *whynot = "no ordinary user to run the server as";
            stop();
            return false;
        }
        runas_ = "runuser -u " + std::string(user->pw_name) + " -- ";
    }
    const std::string data = folder_ + "/data";
    if (run(runas_ + bindir_ + "/initdb -D " + data + " -A trust -U ttafel -E UTF8 --no-sync >" + folder_ +
            "/initdb.log 2>&1") != 0) {
        *whynot = "initdb failed; see " + folder_ + "/initdb.log";
        folder_.clear();  // kept, to be looked at
        return false;
    }
    // Only the socket in the folder; fsync off, as nothing here need survive.
    const std::string options = "-k " + folder_ + " -c listen_addresses='' -F";
    // -w waits until the server takes connections, so newdatabase can connect as soon as start
    // returns.
    if (run(runas_ + bindir_ + "/pg_ctl -D " + data + " -o \"" + options + "\" -l " + folder_ +
            "/server.log -w start >/dev/null 2>&1") != 0) {
        *whynot = "the server did not start; see " + folder_ + "/server.log";
        // With folder_ empty, stop returns at once and server.log stays to be read.
        folder_.clear();
        return false;
    }
    running_ = true;
    // Should this program die before its teardown, the server goes with it.
    run("(while kill -0 " + std::to_string(::getpid()) + " 2>/dev/null; do sleep 1; done; " + runas_ + bindir_ +
        "/pg_ctl -D " + data + " -m immediate stop; rm -rf " + folder_ + ") >/dev/null 2>&1 </dev/null &");
    return true;
}

PostgresCluster::~PostgresCluster() { stop(); }

void PostgresCluster::stop() {
    if (folder_.empty()) return;
    if (running_)
        run(runas_ + bindir_ + "/pg_ctl -D " + folder_ + "/data -m immediate stop >/dev/null 2>&1");
    running_ = false;
    // Errors go to ec, as this also runs from the destructor, where an exception would end the
    // program.
    std::error_code ec;
    fs::remove_all(folder_, ec);
    folder_.clear();
}

// A host that is a folder means the Unix socket in it; ttafel is the superuser initdb made.
std::string PostgresCluster::uri(const std::string& database) const {
    return "postgresql://ttafel@/" + database + "?host=" + folder_;
}

std::string PostgresCluster::newdatabase() {
    const std::string name = "collection" + std::to_string(++databases_);
    collection::openpostgres(uri("postgres"))->script("CREATE DATABASE " + name);
    return uri(name);
}

}  // namespace ttafel::testing
