// Submissions: stored whole, shown in their public view only, replaced and
// removed by the holder of their token alone; the same on each back end.
#include <gtest/gtest.h>

#include "service/api_fixture.h"

namespace ttafel::service {
namespace {

using testing::ApiFixture;
using testing::has;
using testing::jsonfield;
using testing::tafel;

// Two data lines, which the count of \"lines\" below relies on; ASHCRAFT and BAKER are looked for
// by name in the tests that follow.
const std::vector<std::string> kLines = {"A261 1710 1765 ASHCRAFT\\Virginia/Ohio", "B260 1703 1878:BAKER\\Kent"};

class Submissions : public testing::OnEachBackend {};

TEST_P(Submissions, AreStoredAndShownWithoutTheirPrivateLines) {
    ApiFixture f(GetParam());
    // The query names only S, yet the N, F and W lines are expected in the public view too: those
    // are shown without being asked for.
    const Reply added = f.call("POST", "/api/submissions?public=S", tafel("Ann Smith", kLines));
    ASSERT_EQ(added.status, 201) << added.body;
    const std::string id = jsonfield(added.body, "id");
    EXPECT_EQ(jsonfield(added.body, "token").size(), 43u);
    EXPECT_EQ(jsonfield(added.body, "lines"), "2");
    EXPECT_TRUE(has(added.body, "\"findings\": [")) << added.body;
    // The size is asserted first because the next line indexes the list. The one header carries
    // the path under which the submission can be fetched.
    ASSERT_EQ(added.headers.size(), 1u);
    EXPECT_EQ(added.headers[0].second, "/api/submissions/" + id);

    const Reply shown = f.call("GET", "/api/submissions/" + id);
    ASSERT_EQ(shown.status, 200) << shown.body;
    EXPECT_EQ(jsonfield(shown.body, "name"), "Ann Smith");
    // The two times depend on when the test runs, so only the first two digits of the year are
    // compared.
    for (std::string_view line : {"{\"type\": \"N\", \"text\": \"Ann Smith\"}", "{\"type\": \"S\", \"text\": \"CIS 7000,1\"}",
                                  "{\"type\": \"F\", \"text\": \"Velmora Lineage Suite\"}",
                                  "{\"type\": \"W\", \"text\": \"22 Dec 2026\"}", "\"surname\": \"BAKER\"",
                                  "\"submitted\": \"20", "\"replaced\": \"20"})
        EXPECT_TRUE(has(shown.body, line)) << line << " in " << shown.body;
    // These checks prove something only as long as tafel() writes these texts into what was
    // submitted; a change there has to be followed here.
    for (std::string_view hidden : {"Main Street", "555-1212", "Kept to myself", "The Board"})
        EXPECT_FALSE(has(shown.body, hidden)) << hidden << " in " << shown.body;
}

TEST_P(Submissions, ThatMatchingCannotUseAreRefusedWithTheirFindings) {
    ApiFixture f(GetParam());
    // The second line is not a data line, so the text is readable but leaves nothing to match.
    const Reply refused = f.call("POST", "/api/submissions", "N Ann\nno data here\n");
    EXPECT_EQ(refused.status, 422);
    EXPECT_EQ(jsonfield(refused.body, "error"), "the Tiny Tafel is not usable for matching");
    EXPECT_TRUE(has(refused.body, "no data lines that matching can use")) << refused.body;
    // The refusal must come before anything is stored, so the collection still has no lines.
    EXPECT_EQ(jsonfield(f.call("GET", "/api/lines").body, "total"), "0");

    // The same data lines are accepted above with public=S, so it is the A in the list that earns
    // the 400.
    EXPECT_EQ(f.call("POST", "/api/submissions?public=S,A", tafel("Ann", kLines)).status, 400);
}

TEST_P(Submissions, AreReplacedAndRemovedOnlyWithTheirToken) {
    ApiFixture f(GetParam());
    const auto [id, token] = f.submit(tafel("Ann", kLines));
    // The second submission supplies a token that is genuine but belongs to another id, and at the
    // end shows that removing one leaves the other alone.
    const auto [otherid, othertoken] = f.submit(tafel("Bob", kLines));
    const std::string replacement = tafel("Ann", {"C530 1800 1850 COHEN\\Riga"});
    struct Case {
        std::string method, path, authorization;
        int status;
    };
    // 401 is for a request without a Bearer token, 403 for a token that is not this submission's,
    // and 404 for an unknown id whatever the token. The token with an x added shows that a
    // matching beginning is not enough.
    const Case refused[] = {
        {"PUT", "/api/submissions/" + id, "", 401},
        {"PUT", "/api/submissions/" + id, "Basic " + token, 401},
        {"PUT", "/api/submissions/" + id, "Bearer " + othertoken, 403},
        {"PUT", "/api/submissions/" + id, "Bearer " + token + "x", 403},
        {"DELETE", "/api/submissions/" + id, "", 401},
        {"DELETE", "/api/submissions/" + id, "Bearer " + othertoken, 403},
        {"PUT", "/api/submissions/nosuchid", "Bearer " + token, 404},
        {"DELETE", "/api/submissions/nosuchid", "Bearer " + token, 404},
    };
    for (const Case& c : refused) {
        // The replacement is one that would be accepted, so a refused PUT can only be due to the
        // path or the authorization.
        const Reply reply = f.call(c.method, c.path, replacement, c.authorization);
        EXPECT_EQ(reply.status, c.status) << c.method << ' ' << c.authorization << ": " << reply.body;
        EXPECT_TRUE(has(reply.body, "{\"error\": ")) << reply.body;
    }
    EXPECT_TRUE(has(f.call("GET", "/api/submissions/" + id).body, "ASHCRAFT"));  // nothing changed

    // An unusable replacement leaves the old one.
    EXPECT_EQ(f.call("PUT", "/api/submissions/" + id, "N Ann\n", "Bearer " + token).status, 422);
    EXPECT_TRUE(has(f.call("GET", "/api/submissions/" + id).body, "ASHCRAFT"));

    // The scheme is written in lower case on purpose: its case does not matter, while the token
    // itself must match.
    const Reply replaced = f.call("PUT", "/api/submissions/" + id, replacement, "bearer " + token);
    EXPECT_EQ(replaced.status, 200) << replaced.body;
    EXPECT_EQ(jsonfield(replaced.body, "id"), id);
    const std::string shown = f.call("GET", "/api/submissions/" + id).body;
    EXPECT_TRUE(has(shown, "COHEN") && !has(shown, "ASHCRAFT")) << shown;

    EXPECT_EQ(f.call("DELETE", "/api/submissions/" + id, "", "Bearer " + token).status, 204);
    EXPECT_EQ(f.call("GET", "/api/submissions/" + id).status, 404);
    // With the submission gone its token has nothing left to be compared with, so the answer is
    // 404 and not 403.
    EXPECT_EQ(f.call("DELETE", "/api/submissions/" + id, "", "Bearer " + token).status, 404);
    EXPECT_EQ(f.call("GET", "/api/submissions/" + otherid).status, 200);
}

TEST_P(Submissions, WritesFromOneAddressAreLimited) {
    Limits limits;
    // The two submissions below use up the whole allowance, so each later write from the same
    // address is refused.
    limits.writesperminute = 2;
    ApiFixture f(GetParam(), limits);
    const auto [id, token] = f.submit(tafel("Ann", kLines));
    f.submit(tafel("Bob", kLines));
    for (const auto& [method, path] : {std::pair<std::string, std::string>{"POST", "/api/submissions"},
                                       {"PUT", "/api/submissions/" + id},
                                       {"DELETE", "/api/submissions/" + id}}) {
        // The token is the right one, which leaves the limit as the only reason to refuse. POST,
        // PUT and DELETE all draw on the same allowance.
        const Reply refused = f.call(method, path, tafel("Cy", kLines), "Bearer " + token);
        EXPECT_EQ(refused.status, 429) << method;
        ASSERT_EQ(refused.headers.size(), 1u);
        EXPECT_EQ(refused.headers[0].first, "Retry-After");
        // At 2 writes a minute one write comes back every 60 / 2 = 30 seconds.
        EXPECT_EQ(refused.headers[0].second, "30");
        EXPECT_TRUE(has(refused.body, "try again in 30 seconds")) << refused.body;
    }
    // Reads and checks are not writes.
    EXPECT_EQ(f.call("GET", "/api/submissions/" + id).status, 200);
    EXPECT_EQ(f.call("POST", "/api/check", tafel("Cy", kLines)).status, 200);
    // Another address has writes of its own.
    Request other = testing::request("POST", "/api/submissions", tafel("Cy", kLines));
    // The limit is counted by this field, so a new value starts with a full allowance.
    other.client = "198.51.100.7";
    EXPECT_EQ(f.api.handle(other).status, 201);
}

TEST(RateLimiter, FillsAgainAtTheRatePerMinute) {
    RateLimiter limiter(60);  // one a second
    const auto start = RateLimiter::Clock::now();
    // A full minute's worth may be taken at one instant. The times are passed in, so the test
    // never has to sleep.
    for (int i = 0; i < 60; ++i) ASSERT_EQ(limiter.take("a", start), 0);
    EXPECT_EQ(limiter.take("a", start), 1);
    // After 1.5 seconds 1.5 takes have come back. This one leaves 0.5, so the next has half a
    // second to wait, which is reported rounded up as 1.
    EXPECT_EQ(limiter.take("a", start + std::chrono::milliseconds(1500)), 0);
    EXPECT_EQ(limiter.take("a", start + std::chrono::milliseconds(1500)), 1);
    // Each key has a count of its own: the emptied \"a\" does not hold up \"b\".
    EXPECT_EQ(limiter.take("b", start), 0);
}

TTAFEL_ON_EACH_BACKEND(Submissions);

}  // namespace
}  // namespace ttafel::service
