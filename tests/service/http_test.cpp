// The service on a socket: the limits the HTTP layer applies before a route
// sees a request.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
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

constexpr std::string_view kCheckStart = "POST /api/check HTTP/1.1\r\nHost: x\r\nContent-Length: 40\r\n\r\n";

TEST(ServiceHttp, ListensWhereHostAndPortSay) {
    struct Case {
        std::string_view text;
        std::optional<std::pair<std::string, int>> address;
    };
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
    for (int i = 0; i < 3; ++i) sendall(s, "1f4\r\n" + std::string(500, 'A') + "\r\n");
    sendall(s, "0\r\n\r\n");
    const std::string chunked = receiveanswer(s, 30);
    close(s);
    EXPECT_TRUE(chunked.starts_with("HTTP/1.1 413")) << chunked;
}

TEST(ServiceHttp, ABodyIsATinyTafelWhateverItsContentTypeSays) {
    Limits limits;
    testing::Collection c(testing::Backend::Sqlite);
    Api api(*c.store, limits);
    testing::ServedApi served(api, limits);
    // As curl --data-binary sends it: a form, to the library, which would
    // take it apart into parameters.
    std::string tafel = "N Ann\nA261 1710 1765 ASHCRAFT\\Ohio&slack=5\n";
    for (int i = 0; i < 300; ++i) tafel += "B260 1703 1878 BAKER\\Kent\n";
    const auto checked = served.client().Post("/api/check", tafel, "application/x-www-form-urlencoded");
    ASSERT_TRUE(checked);
    EXPECT_EQ(checked->status, 200) << checked->body;
    EXPECT_TRUE(has(checked->body, "\"usable\": true, \"lines\": 301")) << checked->body;
}

TEST(ServiceHttp, WhatIsNotHttpIsAnsweredWithAJsonError) {
    Limits limits;
    testing::Collection c(testing::Backend::Sqlite);
    Api api(*c.store, limits);
    testing::ServedApi served(api, limits);
    const int s = connectlocal(served.port());
    ASSERT_GE(s, 0);
    sendall(s, "NONSENSE\r\n\r\n");
    const std::string answer = receiveanswer(s, 30);
    close(s);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 400")) << answer;
    EXPECT_TRUE(has(answer, "{\"error\": ")) << answer;
}

TEST(ServiceHttp, ABodyWithoutItsLengthIsRefusedAtOnce) {
    Limits limits;
    limits.timeoutseconds = 30;
    testing::Collection c(testing::Backend::Sqlite);
    Api api(*c.store, limits);
    testing::ServedApi served(api, limits);
    for (const std::string_view head : {"POST /api/check HTTP/1.1\r\nHost: x\r\n\r\n",
                                        "PUT /api/submissions/x HTTP/1.1\r\nHost: x\r\n\r\n"}) {
        const int s = connectlocal(served.port());
        ASSERT_GE(s, 0);
        sendall(s, head);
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
        EXPECT_EQ(head->get_header_value("Content-Length"), std::to_string(got->body.size())) << path;
    }
}

TEST(ServiceHttp, ASlowClientIsCutOffAndOthersAreServedMeanwhile) {
    Limits limits;
    limits.timeoutseconds = 1;
    limits.idleseconds = 1;
    limits.workers = 2;
    testing::Collection c(testing::Backend::Sqlite);
    Api api(*c.store, limits);
    testing::ServedApi served(api, limits);
    const int slow = connectlocal(served.port());
    ASSERT_GE(slow, 0);
    sendall(slow, kCheckStart);  // and never the body
    httplib::Client client = served.client();
    const auto health = client.Get("/healthz");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    const auto start = std::chrono::steady_clock::now();
    const std::string answer = receiveall(slow, 10);  // ends when the service closes the connection
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 400")) << answer;
    EXPECT_TRUE(has(answer, "{\"error\": \"the request is not HTTP/1.1, or did not come in time\"}")) << answer;
    close(slow);
}

TEST(ServiceHttp, ConnectionsBeyondTheQueueAreAnsweredBusy) {
    Limits limits;
    limits.workers = 1;
    limits.queued = 1;
    limits.timeoutseconds = 60;
    testing::Collection c(testing::Backend::Sqlite);
    Api api(*c.store, limits);
    testing::ServedApi served(api, limits);
    // One connection holds the worker, which has read its request's head
    // and waits for the body.
    const int held = connectlocal(served.port());
    ASSERT_GE(held, 0);
    sendall(held, kCheckStart);
    ASSERT_TRUE(testing::waituntilread(held, 30)) << "the service did not take the request";
    // Connections are taken in the order they came: one waits in the queue,
    // the next finds it full.
    const int waiting = connectlocal(served.port());
    const int refused = connectlocal(served.port());
    ASSERT_TRUE(waiting >= 0 && refused >= 0);
    sendall(waiting, "GET /healthz HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    sendall(refused, "GET /healthz HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    const std::string busy = receiveanswer(refused, 30);
    EXPECT_TRUE(busy.starts_with("HTTP/1.1 503")) << busy;
    EXPECT_TRUE(has(busy, "Retry-After: 1\r\n")) << busy;
    EXPECT_TRUE(has(busy, "{\"error\": \"the service is busy; try again shortly\"}")) << busy;

    // Once the worker is free, the one in the queue is served.
    sendall(held, std::string(40, 'A'));
    EXPECT_TRUE(receiveanswer(held, 30).starts_with("HTTP/1.1 200"));
    close(held);
    EXPECT_TRUE(receiveanswer(waiting, 30).starts_with("HTTP/1.1 200"));
    close(waiting);
    close(refused);
}

}  // namespace
}  // namespace ttafel::service
