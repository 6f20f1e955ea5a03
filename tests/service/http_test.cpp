// The service on a socket: the limits the HTTP layer applies before a route
// sees a request.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "commands/temp_folder.h"
#include "service/collection_fixture.h"
#include "service/served_api.h"

namespace ttafel::service {
namespace {

using testing::connectlocal;
using testing::receiveall;
using testing::receiveanswer;
using testing::sendall;

bool has(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// Promises a body of 40 bytes and sends none of it; at a byte every 200 ms the body would take
// eight seconds.
constexpr std::string_view kCheckStart = "POST /api/check HTTP/1.1\r\nHost: x\r\nContent-Length: 40\r\n\r\n";

TEST(ServiceHttp, ListensWhereHostAndPortSay) {
    struct Case {
        std::string_view text;
        // Empty where the text must be refused.
        std::optional<std::pair<std::string, int>> address;
    };
    // Port 0 is accepted and 65536 is one past the highest. An IPv6 address must stand in
    // brackets, since in ::1:80 nothing tells the port from the address; the last digit of 8o is a
    // letter.
    const Case cases[] = {
        {"127.0.0.1:8080", {{"127.0.0.1", 8080}}}, {"localhost:0", {{"localhost", 0}}}, {"[::1]:80", {{"::1", 80}}},
        {"::1:80", {}}, {"127.0.0.1", {}}, {":80", {}}, {"host:", {}}, {"host:65536", {}}, {"host:8o", {}}, {"[]:80", {}},
    };
    for (const Case& c : cases) {
        const std::optional<ListenAddress> parsed = parselisten(c.text);
        ASSERT_EQ(parsed.has_value(), c.address.has_value()) << c.text;
        if (!parsed) continue;
        EXPECT_EQ(parsed->host, c.address->first) << c.text;
        EXPECT_EQ(parsed->port, c.address->second) << c.text;
    }
    // The way back puts the brackets on again, and writes the port even where it is the default of
    // HTTP.
    EXPECT_EQ(serviceurl({"::1", 8080}), "http://[::1]:8080/");
    EXPECT_EQ(serviceurl({"127.0.0.1", 80}), "http://127.0.0.1:80/");
}

TEST(ServiceHttp, ABodyOverTheLimitIsRefusedUnread) {
    Limits limits;
    limits.bodybytes = 1000;
    testing::Collection c(testing::Backend::Sqlite);
    Api api(*c.store, limits);
    testing::ServedApi served(api, limits);
    httplib::Client client = served.client();
    // One byte over the limit is refused and, below, exactly the limit is let through, which pins
    // the comparison at its edge. The check answers 200 although the text is a mere run of A's.
    const auto big = client.Post("/api/check", std::string(1001, 'A'), "text/plain");
    ASSERT_TRUE(big);
    EXPECT_EQ(big->status, 413);
    EXPECT_EQ(big->body, "{\"error\": \"the request body is over 1000 bytes\"}\n");
    const auto fits = client.Post("/api/check", std::string(1000, 'A'), "text/plain");
    ASSERT_TRUE(fits);
    EXPECT_EQ(fits->status, 200);

    // Sent in chunks, without a length ahead: refused once it passes the limit.
    const int s = connectlocal(served.port());
    sendall(s, "POST /api/check HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n");
    // 1f4 is 500 in hexadecimal. Two chunks make 1000 bytes, which the limit still allows; the
    // third takes the body to 1500.
    for (int i = 0; i < 3; ++i) sendall(s, "1f4\r\n" + std::string(500, 'A') + "\r\n");
    sendall(s, "0\r\n\r\n");
    const std::string chunked = receiveanswer(s, 30);
    close(s);
    EXPECT_TRUE(chunked.starts_with("HTTP/1.1 413")) << chunked;

    // As curl sends a large body: the head alone first, the body once the
    // service says to go on; one over the limit is refused at once instead.
    const std::string body = "N Ann\nA261 1710 1765 ASHCRAFT\\Ohio/Ohio\n";
    // The first length is the true one of the body above; the second is one over the limit, and no
    // body is sent for it.
    for (const std::size_t length : {body.size(), std::size_t{1001}}) {
        const int awaiting = connectlocal(served.port());
        sendall(awaiting, "POST /api/check HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: " +
                       std::to_string(length) + "\r\n\r\n");
        // Where the length fits, this reads the interim answer alone, and a second call reads the
        // final one after the body has gone out.
        const std::string first = receiveanswer(awaiting, 30);
        if (length == body.size()) {
            EXPECT_EQ(first, "HTTP/1.1 100 Continue\r\n\r\n");
            sendall(awaiting, body);
            const std::string answer = receiveanswer(awaiting, 30);
            EXPECT_TRUE(answer.starts_with("HTTP/1.1 200")) << answer;
        } else {
            EXPECT_TRUE(first.starts_with("HTTP/1.1 413")) << first;
        }
        close(awaiting);
    }
}

TEST(ServiceHttp, ListensOnIpv6) {
    Limits limits;
    testing::Collection c(testing::Backend::Sqlite);
    Api api(*c.store, limits);
    HttpServer server(api, limits, std::cerr);
    // Port 0 asks the system for a free port; the client below relies on listen having put the
    // chosen one into address.
    ListenAddress address{"::1", 0};
    if (server.listen(address)) GTEST_SKIP() << "this machine has no IPv6 loopback";
    // serve runs on a thread of its own because it does not return until the server is stopped.
    std::thread serving([&] { server.serve(); });
    httplib::Client client("::1", address.port);
    client.set_read_timeout(30, 0);
    const auto health = client.Get("/healthz");
    // Stopped and joined before anything is asserted: a failed ASSERT returns from the test, and
    // destroying a thread not yet joined would end the whole program.
    server.stop();
    serving.join();
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
}

TEST(ServiceHttp, ABodyIsATinyTafelWhateverItsContentTypeSays) {
    Limits limits;
    testing::Collection c(testing::Backend::Sqlite);
    Api api(*c.store, limits);
    testing::ServedApi served(api, limits);
    // As curl --data-binary sends it: a form, to the library, which would
    // take it apart into parameters.
    std::string tafel = "N Ann\nA261 1710 1765 ASHCRAFT\\Ohio&slack=5\n";
    // Makes 301 lines with the one above, whose &slack=5 is where a form would be split.
    for (int i = 0; i < 300; ++i) tafel += "B260 1703 1878 BAKER\\Kent\n";
    const auto checked = served.client().Post("/api/check", tafel, "application/x-www-form-urlencoded");
    ASSERT_TRUE(checked);
    EXPECT_EQ(checked->status, 200) << checked->body;
    // A count of 301 shows that the text reached the check whole, the part after the ampersand
    // included.
    EXPECT_TRUE(has(checked->body, "\"usable\": true, \"lines\": 301")) << checked->body;
}

TEST(ServiceHttp, WhatIsNotHttpIsAnsweredWithAJsonError) {
    Limits limits;
    testing::Collection c(testing::Backend::Sqlite);
    Api api(*c.store, limits);
    testing::ServedApi served(api, limits);
    const int s = connectlocal(served.port());
    ASSERT_GE(s, 0);
    // The blank line ends the head, so the service has a whole request to judge and no cause to
    // wait for more.
    sendall(s, "NONSENSE\r\n\r\n");
    const std::string answer = receiveanswer(s, 30);
    close(s);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 400")) << answer;
    // Even an answer given before any route is chosen has the JSON form of the other errors.
    EXPECT_TRUE(has(answer, "{\"error\": ")) << answer;
}

TEST(ServiceHttp, ABodyWithoutItsLengthIsRefusedAtOnce) {
    Limits limits;
    // Far above the five seconds allowed below, so an answer that came only at the deadline could
    // not pass for a refusal at once.
    limits.timeoutseconds = 30;
    testing::Collection c(testing::Backend::Sqlite);
    Api api(*c.store, limits);
    testing::ServedApi served(api, limits);
    for (const std::string_view head : {"POST /api/check HTTP/1.1\r\nHost: x\r\n\r\n",
                                        "PUT /api/submissions/x HTTP/1.1\r\nHost: x\r\n\r\n"}) {
        const int s = connectlocal(served.port());
        ASSERT_GE(s, 0);
        sendall(s, head);
        // The clock starts when the head has been sent, and so measures the service's answer
        // without the connecting.
        const auto start = std::chrono::steady_clock::now();
        const std::string answer = receiveanswer(s, 30);
        close(s);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << head;
        EXPECT_TRUE(answer.starts_with("HTTP/1.1 411")) << answer;
        EXPECT_TRUE(has(answer, "{\"error\": \"a request with a body needs its Content-Length")) << answer;
    }
    // Removal takes no body, and needs no length.
    const int s = connectlocal(served.port());
    sendall(s, "DELETE /api/submissions/x HTTP/1.1\r\nHost: x\r\n\r\n");
    const std::string removal = receiveanswer(s, 30);
    close(s);
    // The request carries no token. A 401 in place of a 411 shows that it got past the demand for
    // a length.
    EXPECT_TRUE(removal.starts_with("HTTP/1.1 401")) << removal;
}

TEST(ServiceHttp, HeadIsAnsweredAsGetWithoutTheBody) {
    Limits limits;
    testing::Collection c(testing::Backend::Sqlite);
    Api api(*c.store, limits);
    testing::ServedApi served(api, limits);
    httplib::Client client = served.client();
    for (const char* path : {"/healthz", "/api/lines?soundex=A261"}) {
        const auto got = client.Get(path);
        const auto head = client.Head(path);
        ASSERT_TRUE(got && head) << path;
        EXPECT_EQ(head->status, 200) << path;
        EXPECT_EQ(head->body, "") << path;
        // HEAD must announce the length that GET's body has, though it sends none of it.
        EXPECT_EQ(head->get_header_value("Content-Length"), std::to_string(got->body.size())) << path;
    }
}

// Clients that send their requests' heads or bodies a byte every 200 ms,
// and clients that send nothing, hold no worker: another client is answered at once, long
// before their deadlines; each trickling one is cut at its request's
// deadline with 408, each silent one closed at the idle time without a word.
TEST(ServiceHttp, TricklingAndIdleClientsHoldNoWorker) {
    Limits limits;
    limits.timeoutseconds = 2;
    limits.idleseconds = 3;
    // Two workers against 200 slow or silent connections: if a connection held a worker while it
    // waited, the health request below would get no answer in time.
    limits.workers = 2;
    // Both caps are raised because all the connections of this test come from one address and are
    // open together.
    limits.connections = 500;
    limits.connectionsperaddress = 500;
    testing::Collection c(testing::Backend::Sqlite);
    Api api(*c.store, limits);
    testing::ServedApi served(api, limits);
    constexpr int kEach = 100;
    std::vector<int> idle, trickling;
    for (int i = 0; i < kEach; ++i) {
        idle.push_back(connectlocal(served.port()));
        trickling.push_back(connectlocal(served.port()));
        ASSERT_TRUE(idle.back() >= 0 && trickling.back() >= 0);
    }
    // Half send a head slowly, half a head at once and its body slowly.
    const std::string head = "GET /healthz HTTP/1.1\r\nHost: x\r\nX-Slowly: " + std::string(100, 'z') + "\r\n\r\n";
    // The odd ones send their whole head now and trickle the body; the even ones trickle the head,
    // from its first byte.
    for (int i = 1; i < kEach; i += 2) sendall(trickling[i], kCheckStart);
    const auto start = std::chrono::steady_clock::now();
    std::atomic<bool> done = false;
    std::thread trickler([&] {
        // The head is 146 bytes, about 29 seconds at this pace, so neither kind can finish within
        // its two seconds. What sendall returns is ignored, since the service cuts these
        // connections while the loop still runs.
        for (std::size_t at = 0; at < head.size() && !done; ++at) {
            for (int i = 0; i < kEach; ++i) sendall(trickling[i], i % 2 ? "A" : head.substr(at, 1));
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });
    // Gives the trickling time to get under way, some three bytes on each connection, before the
    // other client asks.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto health = served.client().Get("/healthz");
    const auto healthy = std::chrono::steady_clock::now();
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    // An answer within the timeout cannot owe its worker to a slow request having been cut.
    EXPECT_LT(healthy - start, std::chrono::seconds(limits.timeoutseconds));

    for (const int s : trickling) {
        // Read one after another, though the deadlines run together: the later answers are already
        // waiting when their turn comes.
        const std::string cut = receiveanswer(s, 30);
        EXPECT_TRUE(cut.starts_with("HTTP/1.1 408")) << cut;
        EXPECT_TRUE(has(cut, "{\"error\": \"the request did not come whole within 2 seconds\"}")) << cut;
    }
    // Checks the other side: the cuts did not all come before the deadline.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(limits.timeoutseconds));
    // Set before the join, or the trickler would go on to the end of its head.
    done = true;
    trickler.join();
    // An empty result means that the service closed the connection without sending a byte, not
    // even a 408.
    for (const int s : idle) EXPECT_EQ(receiveall(s, 30), "");
    // Closed only once the trickler has ended, since a closed descriptor's number can be given to
    // another connection, which it would then write to.
    for (const int s : trickling) close(s);
    for (const int s : idle) close(s);
}

// A request and its answer on a connection kept open: whether the service
// answered it 200.
bool answered(int s) {
    // HTTP/1.1 keeps the connection open unless told otherwise, so after a true result it still
    // takes up its place under the caps.
    return sendall(s, "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n") &&
           receiveanswer(s, 30).starts_with("HTTP/1.1 200");
}

// Whether the service closes the connection at once, answering nothing.
bool refused(int s) {
    const auto start = std::chrono::steady_clock::now();
    // The result is ignored: the service may have closed the connection before the request is
    // sent.
    sendall(s, "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n");
    // Ten seconds lie well below the idle time of 60 that the test sets, so neither a close for
    // idleness nor a wait that ran out counts as a refusal.
    return receiveall(s, 30).empty() && std::chrono::steady_clock::now() - start < std::chrono::seconds(10);
}

TEST(ServiceHttp, ConnectionsBeyondTheCapsAreClosedAtOnce) {
    Limits limits;
    limits.connectionsperaddress = 2;
    limits.connections = 3;
    limits.idleseconds = 60;
    testing::Collection c(testing::Backend::Sqlite);
    Api api(*c.store, limits);
    testing::ServedApi served(api, limits);
    const int first = connectlocal(served.port()), second = connectlocal(served.port());
    // Waiting for both answers makes sure that the service has taken in these two before the third
    // one comes.
    EXPECT_TRUE(answered(first) && answered(second));
    const int third = connectlocal(served.port());
    EXPECT_TRUE(refused(third));
    // Another address has connections of its own, up to the cap of all.
    const int other = connectlocal(served.port(), "127.0.0.2");
    // The third connection in all, which the total of 3 still allows; the refused one no longer
    // counts.
    EXPECT_TRUE(answered(other));
    const int another = connectlocal(served.port(), "127.0.0.2");
    // Only the second from its address, which may have two, but the fourth in all: here it is the
    // total that refuses.
    EXPECT_TRUE(refused(another));
    // A connection closed makes room for the next.
    close(first);
    bool again = false;
    // The service learns of the close in its own time, so a refusal at first is no failure. A
    // hundred tries 50 ms apart give it about five seconds.
    for (int tries = 0; tries < 100 && !again; ++tries) {
        const int s = connectlocal(served.port());
        again = answered(s);
        close(s);
        if (!again) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(again);
    // The first is left out, having been closed above; closing it twice could hit a descriptor
    // since reused.
    for (const int s : {second, third, other, another}) close(s);
}

// Holds each request until it is let go.
class Gate : public Handler {
public:
    // Counts the request in, wakes whoever waits for that, then sleeps until the gate opens. The
    // wait gives up the mutex, so other requests can enter and letgo can get in. The empty reply
    // goes out with status 200, as the test below expects.
    Reply handle(const Request&) override {
        std::unique_lock lock(mutex_);
        ++entered_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return open_; });
        return {};
    }
    // Returns once n requests have entered since the gate was made; the count does not go down
    // when they leave.
    void waitentered(int n) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return entered_ >= n; });
    }
    void letgo() {
        const std::lock_guard lock(mutex_);
        open_ = true;
        // The gate stays open from here on, and later requests pass straight through. One
        // condition serves both kinds of waiter, so all must be woken to look at their own
        // predicate.
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    // This and open_ are read and written under mutex_ alone.
    int entered_ = 0;
    bool open_ = false;
};

// Fills the one worker, then the one place in the queue, and expects the next request to be turned
// away at once while the queued one is still served in the end.
TEST(ServiceHttp, RequestsBeyondTheQueueAreAnsweredBusy) {
    Limits limits;
    limits.workers = 1;
    limits.queued = 1;
    Gate gate;
    testing::ServedApi served(gate, limits);
    constexpr std::string_view kRequest = "GET /healthz HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    // One request holds the worker.
    const int held = connectlocal(served.port());
    sendall(held, kRequest);
    // The worker must be held before the others are sent, or the first of them might reach it or
    // the queue ahead of the held one.
    gate.waitentered(1);
    // Of two more, one waits in the queue and the other finds it full.
    const int one = connectlocal(served.port()), other = connectlocal(served.port());
    sendall(one, kRequest);
    sendall(other, kRequest);
    pollfd either[] = {{one, POLLIN, 0}, {other, POLLIN, 0}};
    // Which of the two came first is not known, so the test waits for either. Exactly one may have
    // an answer, as the queued one cannot be served while the gate is shut.
    ASSERT_EQ(poll(either, 2, 30'000), 1);
    const bool firstbusy = (either[0].revents & POLLIN) != 0;
    const int busy = firstbusy ? one : other, waiting = firstbusy ? other : one;
    const std::string refusal = receiveanswer(busy, 30);
    EXPECT_TRUE(refusal.starts_with("HTTP/1.1 503")) << refusal;
    EXPECT_TRUE(has(refusal, "Retry-After: 1\r\n")) << refusal;
    EXPECT_TRUE(has(refusal, "{\"error\": \"the service is busy; try again shortly\"}")) << refusal;

    // Once the worker is free, the one in the queue is served.
    gate.letgo();
    EXPECT_TRUE(receiveanswer(held, 30).starts_with("HTTP/1.1 200"));
    EXPECT_TRUE(receiveanswer(waiting, 30).starts_with("HTTP/1.1 200"));
    for (const int s : {held, one, other}) close(s);
}

}  // namespace
}  // namespace ttafel::service
