// ttafel serve as a process: where it says it listens, how it ends, what
// survives its being killed, and the collection shared with ttafel
// collection while it runs.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "run_program.h"
#include "service/api_fixture.h"
#include "service/served_api.h"
#include "service/service_process.h"

namespace ttafel::service {
namespace {

using testing::has;
using testing::jsonfield;
using testing::ServiceProcess;

// The 40 announced here is the size of kCheckBody: 6 bytes for the N line and 34 for the data
// line, newlines included. If the body changes, this number has to change with it, or the service
// waits for bytes that never come.
constexpr std::string_view kCheckStart = "POST /api/check HTTP/1.1\r\nHost: x\r\nContent-Length: 40\r\n\r\n";
constexpr std::string_view kCheckBody = "N Ann\nA261 1710 1765 ASHCRAFT\\Ohio/Ohio\n";

// Waits until the service takes no more connections, as it does once it has
// the signal, for at most half a minute.
void waituntilnotlistening(int port) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
        // Each probe is a real connection, closed again at once. When connectlocal gives -1 the
        // listening socket is taken to be gone. Running out of time returns in the same way, so
        // the caller is not told which of the two happened.
        const int s = testing::connectlocal(port);
        if (s < 0) return;
        close(s);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

TEST(ServeProcess, SaysWhereItListensAndEndsOnASignalAfterTheRequestInFlight) {
    for (const int signal : {SIGTERM, SIGINT}) {
        ttafel::testing::TempFolder folder;
        // Time enough for the body however long the signal takes to arrive.
        ServiceProcess service({"--timeout", "60"}, folder.path);
        // Without a port the rest has nothing to connect to; the line the service did print is the
        // best clue to why.
        ASSERT_TRUE(service.started()) << service.firstline();
        // No --db is given here, so this is the name the service chooses by itself, in the folder
        // it was started in.
        EXPECT_TRUE(std::filesystem::exists(folder.path / "collection.sqlite"));
        const int s = testing::connectlocal(service.port());
        ASSERT_GE(s, 0);
        // Only the head goes out now, which leaves the request open until the 40 bytes of body
        // follow.
        testing::sendall(s, kCheckStart);
        // If the head were still waiting in the system's buffer when the signal came, the service
        // would have no request in flight and could end without answering.
        ASSERT_TRUE(testing::waituntilread(s, 30)) << "the service did not take the request";
        // The signal comes while the body is on its way: the request is still answered.
        std::thread stopping([&] { EXPECT_EQ(service.stop(signal), 0); });
        // stop() sits in waitpid on the other thread until the process ends, and the process is
        // waiting for the body. Once connections are refused the signal has taken effect, so the
        // body reaches a service that is already ending.
        waituntilnotlistening(service.port());
        testing::sendall(s, kCheckBody);
        const std::string answer = testing::receiveanswer(s, 30);
        EXPECT_TRUE(answer.starts_with("HTTP/1.1 200")) << answer;
        EXPECT_TRUE(has(answer, "{\"usable\": true")) << answer;
        close(s);
        // The thread uses `service`, so it has to finish before that goes out of scope. Only
        // EXPECTs stand between its start and this join: a failing ASSERT would return early and
        // destroy a joinable thread, which ends the whole test program.
        stopping.join();
    }
}

TEST(ServeProcess, AnAnsweredSubmissionSurvivesAKillAndIsSeenByTheCommandsAtOnce) {
    // Declared before both services, so the folder and the database in it outlast them.
    ttafel::testing::TempFolder folder;
    const std::string tafel = testing::tafel("Ann", {"A261 1710 1765 ASHCRAFT\\Ohio"});
    std::string id;
    {
        ServiceProcess service({"--db", "kept.sqlite"}, folder.path);
        ASSERT_TRUE(service.started()) << service.firstline();
        httplib::Client client("127.0.0.1", service.port());
        client.set_read_timeout(30, 0);
        const auto added = client.Post("/api/submissions", tafel, "text/plain");
        ASSERT_TRUE(added);
        ASSERT_EQ(added->status, 201);
        id = jsonfield(added->body, "id");
        // SIGKILL cannot be caught, so the process has no chance to save anything on its way out.
        // What the next service finds must have been stored before the 201 was sent. Being ended
        // by a signal gives 128 + 9 = 137 here.
        EXPECT_EQ(service.stop(SIGKILL), 128 + SIGKILL);
    }
    ServiceProcess again({"--db", "kept.sqlite"}, folder.path);
    ASSERT_TRUE(again.started()) << again.firstline();
    httplib::Client client("127.0.0.1", again.port());
    client.set_read_timeout(30, 0);
    const auto shown = client.Get("/api/submissions/" + id);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->status, 200);
    EXPECT_TRUE(has(shown->body, "ASHCRAFT")) << shown->body;

    // The commands work on the collection while it is served, and the
    // service sees what they did at once.
    folder.write("bob.tt", testing::tafel("Bob", {"A261 1750 1800 ASHCROFT\\Ohio"}));
    const ttafel::testing::ProgramRun added =
        ttafel::testing::runbuilt("ttafel", {"collection", "add", "--db", "kept.sqlite", "bob.tt"}, folder.path);
    ASSERT_EQ(added.status, 0) << added.err;
    // Ann's ASHCRAFT is still stored, so a total of 1 shows that the search went by the spelling
    // and, given the lower-case query, without regard to case.
    EXPECT_TRUE(has(client.Get("/api/lines?surname=ashcroft")->body, "\"total\": 1"));
    const ttafel::testing::ProgramRun removed =
        ttafel::testing::runbuilt("ttafel", {"collection", "remove", "--db", "kept.sqlite", id}, folder.path);
    EXPECT_EQ(removed.out, "removed " + id + "\n");
    EXPECT_EQ(client.Get("/api/submissions/" + id)->status, 404);
    EXPECT_EQ(again.stop(SIGTERM), 0);
}

// Adds nothing to its base; the name of its own is what TEST_P and TTAFEL_ON_EACH_BACKEND tie the
// tests to.
class TwoServices : public testing::OnEachBackend {};

TEST_P(TwoServices, OnOneDatabaseAreOneService) {
    testing::Collection collection(GetParam());
    // Both processes get the same --db and the same working folder, so even a relative name would
    // lead them to one database.
    ServiceProcess one({"--db", collection.where}, collection.folder.path);
    ServiceProcess other({"--db", collection.where}, collection.folder.path);
    ASSERT_TRUE(one.started() && other.started()) << one.firstline() << other.firstline();
    httplib::Client first("127.0.0.1", one.port()), second("127.0.0.1", other.port());
    first.set_read_timeout(30, 0);
    second.set_read_timeout(30, 0);
    const auto added = first.Post("/api/submissions", testing::tafel("Ann", {"A261 1710 1765 ASHCRAFT\\Ohio"}),
                                  "text/plain");
    ASSERT_TRUE(added && added->status == 201);
    const std::string id = jsonfield(added->body, "id");
    // The other matches it at once, and its token works there.
    const auto matched = second.Post("/api/match", testing::tafel("Me", {"A261 1700 1720 ASHCROFT"}), "text/plain");
    // The two data lines share the code A261 and the years 1710 to 1720, which is enough for a
    // match although the surnames are spelled differently.
    ASSERT_TRUE(matched);
    EXPECT_TRUE(has(matched->body, "\"submission\": \"" + id + "\"")) << matched->body;
    const httplib::Headers token{{"Authorization", "Bearer " + jsonfield(added->body, "token")}};
    EXPECT_EQ(second.Delete("/api/submissions/" + id, token)->status, 204);
    // The service asked is not the one that removed it, so an answer kept in its own memory would
    // show up here as a 200.
    EXPECT_EQ(first.Get("/api/submissions/" + id)->status, 404);
}

TTAFEL_ON_EACH_BACKEND(TwoServices);

TEST(ServeProcess, RefusesWhatItCannotServe) {
    ttafel::testing::TempFolder folder;
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // Each message is only a part of what must appear on standard error, so the wording around it
    // may change freely.
    const Case cases[] = {
        {{"serve", "--listen", "nowhere"}, "--listen takes HOST:PORT"},
        {{"serve", "--workers", "0"}, "--workers takes a number from 1 to"},
        {{"serve", "--db", "/nonexistent/c.sqlite"}, "cannot open the collection /nonexistent/c.sqlite"},
        {{"serve", "--db", "postgresql://me:secret@/c?host=/nonexistent"}, "postgresql://me:***@/c"},
        {{"serve", "--listen", "192.0.2.1:1"}, "cannot listen on 192.0.2.1:1"},
    };
    for (const Case& c : cases) {
        // These runs are expected to end by themselves, so they go through runbuilt, which gives
        // the status and output, and not through ServiceProcess.
        const ttafel::testing::ProgramRun run = ttafel::testing::runbuilt("ttafel", c.args, folder.path);
        EXPECT_EQ(run.status, 2) << c.args.back();
        EXPECT_TRUE(has(run.err, c.message)) << run.err;
        // Only the PostgreSQL case has this password in its arguments; its expected message shows
        // *** in the same place.
        EXPECT_FALSE(has(run.err, "secret")) << run.err;
    }
}

}  // namespace
}  // namespace ttafel::service
