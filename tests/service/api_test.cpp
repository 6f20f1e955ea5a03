// The routes apart from any socket: what each answers, and how.
#include <gtest/gtest.h>

#include <string>

#include "service/api_fixture.h"

namespace ttafel::service {
namespace {

using testing::has;
using testing::request;

// Whether a JSON text leaves every control byte escaped, as a string may not hold one raw.
bool nocontrolbytes(const std::string& json) {
    // Stops before the last byte, which must be the newline ending a reply and is itself below
    // 0x20. The text must not be empty, as back() needs a byte.
    for (std::size_t i = 0; i + 1 < json.size(); ++i)
        if (static_cast<unsigned char>(json[i]) < 0x20) return false;
    return json.back() == '\n';
}

constexpr std::string_view kTafel =
    "N Ann Smith\r\nT 555 1234\r\nZ 2\r\n"
    "A261 1710 1765 ASHCRAFT\\Virginia/Ohio\r\n"
    "B260 17x3 1878:BAKER\r\n"
    "W 1 Jan 2026\r\n";

// A path that exists but is called with the wrong method gets 405 and an Allow header naming the
// right one; a path that doesn't exist gets 404.
TEST(ServiceRoutes, AnUnknownPathIsNotFoundAndAnotherMethodIsNotAllowed) {
    testing::Collection c(testing::Backend::Sqlite);
    Api api(*c.store, Limits{});
    const Reply missing = api.handle(request("GET", "/api/nothing"));
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.body, "{\"error\": \"there is nothing at this path\"}\n");

    const Reply wrong = api.handle(request("GET", "/api/check"));
    EXPECT_EQ(wrong.status, 405);
    ASSERT_EQ(wrong.headers.size(), 1u);
    EXPECT_EQ(wrong.headers[0], (std::pair<std::string, std::string>("Allow", "POST")));

    EXPECT_EQ(api.handle(request("GET", "/healthz")).status, 200);
    EXPECT_EQ(api.handle(request("GET", "//healthz/")).status, 200);  // slashes doubled or trailing
}

// The unreadable year is reported as an error, yet the file stays usable and both data lines
// count.
TEST(ServiceCheck, AnswersTheFindingsOfCheck) {
    testing::Collection c(testing::Backend::Sqlite);
    Api api(*c.store, Limits{});
    const Reply reply = api.handle(request("POST", "/api/check", std::string(kTafel)));
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.contenttype, "application/json");
    EXPECT_EQ(reply.body,
              "{\"usable\": true, \"lines\": 2, \"findings\": [{\"line\": 5, \"severity\": \"error\", "
              "\"message\": \"year '17x3' in columns 6-9 is not four digits; read as unknown\"}], "
              "\"findings_not_shown\": 0}\n");
}

// A file that can't be used is still a successful check: the status is 200, and the refusal is in
// the body as "usable": false with its finding.
TEST(ServiceCheck, RefusesWhatCheckRefuses) {
    struct Case {
        std::string body;
        std::string finding;
    };
    const Case cases[] = {
        {"N Ann\nA261 1710 1765 " + std::string(5000, 'A') + "\n", "line longer than 4096"},
        {"", "empty file; not a Tiny Tafel"},
        {std::string("N Ann\n\0\n", 8), "binary data"},
    };
    testing::Collection c(testing::Backend::Sqlite);
    Api api(*c.store, Limits{});
    for (const Case& c : cases) {
        const Reply reply = api.handle(request("POST", "/api/check", c.body));
        EXPECT_EQ(reply.status, 200);
        EXPECT_TRUE(has(reply.body, "{\"usable\": false")) << reply.body;
        EXPECT_TRUE(has(reply.body, c.finding)) << reply.body;
    }
}

TEST(ServiceCheck, TextFromTheFileLeavesAsAJsonString) {
    testing::Collection c(testing::Backend::Sqlite);
    Api api(*c.store, Limits{});
    const Reply reply =
        api.handle(request("POST", "/api/check", "N Ann\nA261 1\"\\3 1765 ASH\x1b]0;x\x07\n"));
    EXPECT_EQ(reply.status, 200);
    EXPECT_TRUE(has(reply.body, R"(year '1\"\\3')")) << reply.body;
    EXPECT_TRUE(nocontrolbytes(reply.body)) << reply.body;
}

TEST(ServiceLimits, MoreDataLinesThanTheLimitAreRefused) {
    Limits limits;
    limits.datalines = 2;
    testing::Collection c(testing::Backend::Sqlite);
    Api api(*c.store, limits);
    std::string body = "N Ann\n";
    for (int i = 0; i < 3; ++i) body += "A261 1710 1765 ASHCRAFT\n";
    const Reply reply = api.handle(request("POST", "/api/check", body));
    EXPECT_EQ(reply.status, 413);
    EXPECT_EQ(reply.body, "{\"error\": \"the Tiny Tafel has more than 2 data lines\"}\n");
    // Cuts the text at its last data line. The two left are exactly the limit, which is still
    // accepted; the three before were one too many.
    body.resize(body.rfind("A261"));
    EXPECT_EQ(api.handle(request("POST", "/api/check", body)).status, 200);
}

}  // namespace
}  // namespace ttafel::service
