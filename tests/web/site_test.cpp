// The pages' handlers where no browser is needed: the anti-forgery tokens,
// the private link, the confirmation of a deletion, the limits on messages,
// the years public pages do not show, the feed, and the mail command.
#include "web/site.h"

#include <gtest/gtest.h>

#include <httplib.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "service/api_fixture.h"
#include "service/http_server.h"
#include "web/form_data.h"
#include "web/html.h"
#include "web/mailer.h"

namespace ttafel::web {
namespace {

using testing::has;
using testing::tafel;

// The clock of each SiteTest starts here. The tests on token age and on hidden years count from
// this moment, so changing it shifts what they expect.
constexpr collection::Timestamp k2027 = 1'798'761'600;  // 2027-01-01 00:00 UTC

// Compares names exactly, including case, and returns the first match. An absent header gives "",
// which callers cannot tell from an empty one.
std::string header(const service::Reply& reply, std::string_view name) {
    for (const auto& [given, value] : reply.headers)
        if (given == name) return value;
    return "";
}

// The action goes into the pattern unescaped, so it must hold no regex metacharacters. The closing
// quote follows it at once, so "delete" does not match a "delete-confirmed" field.
std::string guardof(const std::string& page, std::string_view action) {
    // The guard of the form whose action field comes first before it.
    const std::regex form("name=\"action\" value=\"" + std::string(action) + "\">\\s*(?:<input type=\"hidden\" name=\"key\"[^>]*>\\s*)?<input type=\"hidden\" name=\"guard\" value=\"([^\"]+)\"");
    std::smatch found;
    if (std::regex_search(page, found, form)) return found[1];
    // Without such a form the first guard on the page is taken, which is what callers passing ""
    // rely on. A misspelt action therefore gives some other form's token, not an empty string,
    // unless the page has no guard.
    const std::regex any("name=\"guard\" value=\"([^\"]+)\"");
    return std::regex_search(page, found, any) ? std::string(found[1]) : "";
}

// Each test gets its own collection, with an Api and a Site built on that collection's store.
// Tests talk to the Site directly through get and post, and look into the store to see what really
// changed.
class SiteTest : public testing::OnEachBackend {
protected:
    void SetUp() override {
        OnEachBackend::SetUp();
        // A skip in the base class only ends the base's SetUp, so it has to be checked here as
        // well. The optionals then stay empty.
        if (IsSkipped()) return;
        collection.emplace(GetParam());
        api.emplace(*collection->store, limits);
        // The site is given a function that reads now at each call, so a test moves time by
        // changing the field. The mailer's address is taken at this point, so a derived fixture
        // must fill mailer before it calls this SetUp.
        site.emplace(*collection->store, *api, limits, "secret", mailer ? &*mailer : nullptr, [this] { return now; });
    }

    service::Reply get(std::string path) { return site->handle(testing::request("GET", std::move(path))); }
    service::Reply post(std::string path, const std::vector<std::pair<std::string, std::string>>& fields) {
        std::string body;
        // Each pair ends in '&', the last one too; the parser skips the empty field this leaves.
        for (const auto& [name, value] : fields) body += urlencode(name) + "=" + urlencode(value) + "&";
        service::Request r = testing::request("POST", std::move(path), body);
        r.contenttype = "application/x-www-form-urlencoded";
        r.host = host;
        return site->handle(r);
    }
    // Submits through the match page's form: the private page's path.
    std::string submit(const std::string& text, bool notices = false) {
        const std::string guard = guardof(get("/match").body, "");
        // A tick box counts by the presence of its name, so when no notices are wanted the field
        // goes out under the name "x" instead of with another value.
        const service::Reply reply =
            post("/match", {{"text", text}, {"action", "submit"}, {"guard", guard}, {notices ? "notices" : "x", "1"}});
        EXPECT_EQ(reply.status, 201) << reply.body;
        std::smatch link;
        const std::regex privatelink("id=\"private-link\" href=\"([^\"]+)\"");
        // The link is read from an HTML attribute, where '&' is written "&amp;", so it is turned
        // back before use as a path. The result has the form "/mine/ID?key=KEY", which the tests
        // cut apart by position; it is "" if the page shows no link.
        return std::regex_search(reply.body, link, privatelink) ? std::regex_replace(link[1].str(), std::regex("&amp;"), "&") : "";
    }
    // Asks the store and not a page, so a test can tell a refused change from one that was made
    // but is not shown.
    std::size_t stored() {
        const auto listed = collection->store->list({});
        return std::get<collection::SubmissionList>(listed).submissions.size();
    }

    service::Limits limits;
    std::string host;  // the Host header of the forms sent
    collection::Timestamp now = k2027;
    // Members are destroyed in reverse order, so the site goes first, then the api, and only then
    // the collection and the mailer they were built on. Keep this order when adding fields.
    std::optional<Mailer> mailer;
    std::optional<testing::Collection> collection;
    std::optional<service::Api> api;
    std::optional<Site> site;
};

const std::vector<std::string> kKennedy = {"K530 1793*1957:Kennedy\\Ireland/New York", "C200 1803 1833 Cox\\Ind"};

TEST_P(SiteTest, EveryPageSaysWhatTheBrowserMayLoadAndKeep) {
    // An unknown page, the static files and an API path are in the list too, because the headers
    // must be on each kind of reply and not only on pages that were found.
    for (const std::string path : {"/", "/match", "/nowhere", "/style.css", "/site.js", "/api/lines"}) {
        const service::Reply reply = get(path);
        EXPECT_EQ(header(reply, "X-Content-Type-Options"), "nosniff") << path;
        EXPECT_EQ(header(reply, "Referrer-Policy"), "no-referrer") << path;
        EXPECT_TRUE(has(header(reply, "Content-Security-Policy"), "default-src 'self'")) << path;
    }
    EXPECT_EQ(get("/nowhere").status, 404);
    EXPECT_EQ(get("/style.css").contenttype, "text/css; charset=utf-8");
    EXPECT_LT(get("/style.css").body.size(), 50'000u);
    EXPECT_LT(get("/site.js").body.size(), 50'000u);
    EXPECT_TRUE(has(get("/").body, "The collection is empty"));
}

TEST_P(SiteTest, ASubmissionNeedsTheFormsOwnToken) {
    // The digits of the second guard are the value of k2027, the site's present time, so naming
    // the right time is not enough to be accepted.
    for (const std::string guard : {"", "1798761600.00", "garbage"}) {
        const service::Reply reply = post("/match", {{"text", tafel("Ann", kKennedy)}, {"action", "submit"}, {"guard", guard}});
        EXPECT_EQ(reply.status, 403) << guard;
    }
    now += 2 * 24 * 3600;  // a page made long ago
    // This token is genuine when it is fetched. Two days, or 172,800 seconds, pass before it is
    // sent, so its age alone causes the refusal.
    const std::string old = guardof(get("/match").body, "");
    now += 2 * 24 * 3600;
    EXPECT_EQ(post("/match", {{"text", tafel("Ann", kKennedy)}, {"action", "submit"}, {"guard", old}}).status, 403);
    EXPECT_EQ(stored(), 0u);
    // Checking and matching change nothing and need no token.
    EXPECT_EQ(post("/match", {{"text", tafel("Ann", kKennedy)}, {"action", "check"}}).status, 200);
    EXPECT_EQ(post("/match", {{"text", tafel("Ann", kKennedy)}}).status, 200);
    EXPECT_EQ(stored(), 0u);
}

TEST_P(SiteTest, ThePrivatePageOpensOnlyWithTheWholeKeyAndIsNeverKept) {
    const std::string link = submit(tafel("Ann", kKennedy));
    ASSERT_TRUE(has(link, "?key="));
    const service::Reply mine = get(link);
    EXPECT_EQ(mine.status, 200);
    EXPECT_EQ(header(mine, "Cache-Control"), "no-store");
    // Skips the six characters of "/mine/" and stops at the '?'. For "/mine/AbC?key=K" the '?' is
    // at 9, so three characters from position 6 give "AbC".
    const std::string id = link.substr(6, link.find('?') - 6);
    EXPECT_EQ(get("/mine/" + id).status, 403);
    // A key that lacks just its last character is refused like a missing one. An id that is not
    // stored gives 404 instead, whatever key comes with it.
    EXPECT_EQ(get(link.substr(0, link.size() - 1)).status, 403);
    EXPECT_EQ(get("/mine/AAAAAAAAAAAAAAAA?key=x").status, 404);
    EXPECT_EQ(get("/mine/" + id + "/feed?key=wrong").status, 403);
}

TEST_P(SiteTest, DeletingAsksFirstAndNeedsTheConfirmationsToken) {
    const std::string link = submit(tafel("Ann", kKennedy));
    const std::string id = link.substr(6, link.find('?') - 6);
    const std::string key = link.substr(link.find("key=") + 4);
    const std::string page = get(link).body;
    // The first step answers with a page that asks again. That page carries a token of its own,
    // and the count below shows that nothing has been deleted yet.
    const service::Reply asked = post("/mine/" + id, {{"action", "delete"}, {"key", key}, {"guard", guardof(page, "delete")}});
    EXPECT_EQ(asked.status, 200);
    EXPECT_TRUE(has(asked.body, "Yes, delete it"));
    EXPECT_EQ(stored(), 1u);
    // The first step's token does not do the second.
    const service::Reply early =
        post("/mine/" + id, {{"action", "delete-confirmed"}, {"key", key}, {"guard", guardof(page, "delete")}});
    EXPECT_EQ(early.status, 403);
    EXPECT_TRUE(has(early.body, "nothing was changed"));
    EXPECT_EQ(stored(), 1u);
    // Nor does a wrong key with the right token.
    const std::string confirm = guardof(asked.body, "delete-confirmed");
    EXPECT_EQ(post("/mine/" + id, {{"action", "delete-confirmed"}, {"key", key + "x"}, {"guard", confirm}}).status, 403);
    EXPECT_EQ(stored(), 1u);
    EXPECT_EQ(post("/mine/" + id, {{"action", "delete-confirmed"}, {"key", key}, {"guard", confirm}}).status, 200);
    EXPECT_EQ(stored(), 0u);
    // The link had the right key, yet it now gives 404 and not 403, because there is no submission
    // left to check a key against.
    EXPECT_EQ(get(link).status, 404);
}

TEST_P(SiteTest, MessagesAreKeptEscapedAndLimitedPerAddress) {
    const std::string link = submit(tafel("Ann", kKennedy));
    const std::string id = link.substr(6, link.find('?') - 6);
    // Each call fetches a fresh token, so the refusal of the fourth message comes from the count
    // and not from a used or old token. The clock stands still, so all four fall at the same
    // moment.
    const auto send = [&](std::string text) {
        const std::string guard = guardof(get("/s/" + id).body, "contact");
        return post("/s/" + id, {{"action", "contact"}, {"from", "bob@example.org"}, {"message", text}, {"guard", guard}});
    };
    EXPECT_EQ(send("<script>alert(1)</script> We share Kennedy").status, 200);
    EXPECT_EQ(send("second").status, 200);
    EXPECT_EQ(send("third").status, 200);
    const service::Reply limited = send("fourth");
    EXPECT_EQ(limited.status, 429);
    EXPECT_TRUE(has(limited.body, "You have sent several messages in a short time"));
    // By now the limit is reached, yet the reply is 403 and not 429: a missing token decides
    // before the limit does.
    EXPECT_EQ(post("/s/" + id, {{"action", "contact"}, {"from", "x@y"}, {"message", "no token"}}).status, 403);

    const std::string page = get(link).body;
    EXPECT_TRUE(has(page, "&lt;script&gt;alert(1)&lt;/script&gt; We share Kennedy"));
    EXPECT_FALSE(has(page, "<script>alert"));
    EXPECT_TRUE(has(page, "bob@example.org"));
    // A message over the limit is dropped, not kept for later. The sender's address shows on the
    // owner's private page but not on the public one.
    EXPECT_FALSE(has(page, "fourth"));
    EXPECT_FALSE(has(get("/s/" + id).body, "bob@example.org"));
}

TEST_P(SiteTest, RecentYearsShowAsLivingOnPublicPagesAndStillMatch) {
    const std::string link = submit(tafel("Ann", {"K530 1793*1957:Kennedy\\Ireland/New York", "K530 1850 1926 Kennedy"}));
    const std::string id = link.substr(6, link.find('?') - 6);
    // The second path is made a std::string explicitly because all elements of a braced list in a
    // range-for must have the same type.
    for (const std::string& path : {"/s/" + id, std::string("/?soundex=K530")}) {
        const std::string page = get(path).body;
        EXPECT_TRUE(has(page, "1793* &ndash; living")) << path;
        EXPECT_TRUE(has(page, "1850 &ndash; 1926")) << path;  // 101 years before 2027
        // 1957 is 70 years before the clock's 2027, so the public pages must show the word
        // "living" and not contain the year anywhere.
        EXPECT_FALSE(has(page, "1957")) << path;
    }
    // Bob's 1950 to 1960 overlaps only the line that ends in 1957; the other ends in 1926. The one
    // match shows that the hidden year still takes part in matching, though the result prints
    // "living" in its place.
    const service::Reply matched = post("/match", {{"text", tafel("Bob", {"K530 1950 1960 Kennedy"})}});
    EXPECT_TRUE(has(matched.body, "1 match,"));
    EXPECT_TRUE(has(matched.body, "K530 1793*living:Kennedy"));
}

TEST_P(SiteTest, TheFeedListsTheMatchesOfLaterSubmissionsNewestFirst) {
    const std::string quiet = submit(tafel("Ann", kKennedy));
    const std::string id = quiet.substr(6, quiet.find('?') - 6);
    // The key is right, but this submission did not ask for notices, so it has no feed.
    EXPECT_EQ(get("/mine/" + id + "/feed?" + quiet.substr(quiet.find("key="))).status, 404);

    // Cy's years 1800 to 1840 overlap Ann's 1803 to 1833 and Dora's 1820 to 1830. Ann's submission
    // was stored before Cy's and is expected in the feed as well.
    const std::string link = submit(tafel("Cy", {"C200 1800 1840 Cox\\Ind"}), true);
    const std::string feed = "/mine/" + link.substr(6, link.find('?') - 6) + "/feed?" + link.substr(link.find("key="));
    // Without this hour both submissions would carry the same time and the order checked below
    // would not be settled by it.
    now += 3600;
    submit(tafel("Dora <b>", {"C200 1820 1830 Cox\\Indiana"}));
    const service::Reply reply = get(feed);
    EXPECT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(reply.contenttype, "application/atom+xml; charset=utf-8");
    // Positions in the text stand for the order of entries: the smaller one comes first. The
    // search for Dora also checks that the markup in her name is escaped in the XML.
    const std::size_t dora = reply.body.find("Dora &lt;b&gt;"), ann = reply.body.find("<title>Cox (C200): Ann");
    ASSERT_NE(dora, std::string::npos) << reply.body;
    ASSERT_NE(ann, std::string::npos);
    EXPECT_LT(dora, ann);
}

class MailingSiteTest : public SiteTest {
protected:
    void SetUp() override {
        mailbox = folder.path / "mail";
        // With "sh -c" the first argument after the command string becomes $0, so each message on
        // standard input is appended to the mailbox file. This has to happen before
        // SiteTest::SetUp, which otherwise builds a site without a mailer.
        mailer.emplace(std::vector<std::string>{"sh", "-c", "cat >> \"$0\"", mailbox.string()}, "https://tt.example.org");
        SiteTest::SetUp();
    }
    // Before the first mail the file does not exist. The stream then yields no characters and the
    // result is "", which the test relies on after Ann's submission.
    std::string mail() {
        std::ifstream in(mailbox);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    testing::TempFolder folder;
    std::filesystem::path mailbox;
};

TEST_P(MailingSiteTest, NoticesAndMessagesGoToTheOwnersAddressWithNoHeaderFromOutside) {
    const std::string guard = guardof(get("/match").body, "");
    // The address with a line break is accepted here. Later the break must come out as a space, so
    // that "Bcc:" stays inside the To line.
    ASSERT_EQ(post("/match", {{"text", tafel("Ann", kKennedy)}, {"action", "submit"}, {"guard", guard},
                              {"notices", "1"}, {"email", "ann@example.org\nBcc: everyone@example.org"}})
                  .status,
              201);
    EXPECT_EQ(mail(), "");
    host = "evil.example";  // a mailed link never comes from the sender's Host
    submit(tafel("Bob\nBcc: x@example.org", {"K530 1800 1850 Kennedy"}));
    const std::string notice = mail();
    EXPECT_TRUE(has(notice, "Its page: https://tt.example.org/s/")) << notice;
    EXPECT_FALSE(has(notice, "evil.example")) << notice;
    EXPECT_TRUE(has(notice, "To: ann@example.org Bcc: everyone@example.org\n")) << notice;
    EXPECT_TRUE(has(notice, "Subject: New match for your Tiny Tafel: Bob"));
    // This has to be checked before the contact message is sent, because that message rightly puts
    // a line starting with "Bcc:" into the mailbox.
    EXPECT_FALSE(has(notice, "\nBcc:"));

    // The checks below need the first listed submission to be Ann's, since Bob's was sent without
    // an address to mail to.
    const std::string id = std::get<collection::SubmissionList>(collection->store->list({})).submissions[0].id;
    const std::string contact = guardof(get("/s/" + id).body, "contact");
    post("/s/" + id, {{"action", "contact"}, {"from", "bob@example.org"}, {"message", "Hello\nBcc: z@example.org"}, {"guard", contact}});
    EXPECT_TRUE(has(mail(), "Subject: A message about your Tiny Tafel\n"));
    // The blank line ends the headers, so whatever follows it is plain text of the message.
    EXPECT_TRUE(has(mail(), "From: bob@example.org\n\nHello\nBcc: z@example.org"));  // in the body, not a header
}

// Whatever fails behind a private page, the log line names the page, never
// the key of its link (in the query) or of its forms (in the body).
TEST(SiteLog, APrivateKeyNeverReachesTheLog) {
    // Answers each request with a 503 and a problem text, so every request gives the server
    // something to log.
    struct Failing : service::Handler {
        service::Reply handle(const service::Request&) override {
            service::Reply reply = service::errorreply(503, "try again later");
            reply.problem = "the database is gone";
            return reply;
        }
    } failing;
    const service::Limits limits;
    std::ostringstream log;
    service::HttpServer server(failing, limits, log);
    // Port 0 asks the system for a free port. The client below connects to address.port, so listen
    // has to put the chosen port there.
    service::ListenAddress address{"127.0.0.1", 0};
    ASSERT_FALSE(server.listen(address));
    std::thread serving([&] { server.serve(); });
    httplib::Client client("127.0.0.1", address.port);
    // The result is true once any reply has arrived, even a 503. An ASSERT that failed here would
    // leave the function with the thread still joinable, which ends the whole process.
    EXPECT_TRUE(client.Get("/mine/AbC?key=SecretKey1"));
    EXPECT_TRUE(client.Post("/mine/AbC", "action=delete&key=SecretKey2", "application/x-www-form-urlencoded"));
    // The log is read only after the server has stopped and its thread has joined, since the
    // stream itself gives no protection against writing and reading at once.
    server.stop();
    serving.join();
    EXPECT_TRUE(has(log.str(), "ttafel serve: GET /mine/AbC: the database is gone")) << log.str();
    EXPECT_TRUE(has(log.str(), "ttafel serve: POST /mine/AbC: the database is gone")) << log.str();
    EXPECT_FALSE(has(log.str(), "SecretKey")) << log.str();
}

// TEST_P tests run only for a suite that is instantiated, so MailingSiteTest needs its own line
// although it derives from SiteTest.
TTAFEL_ON_EACH_BACKEND(SiteTest);
TTAFEL_ON_EACH_BACKEND(MailingSiteTest);

}  // namespace
}  // namespace ttafel::web
