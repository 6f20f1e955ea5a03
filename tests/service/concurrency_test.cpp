// Many clients at once on one service: what was acknowledged is kept, what
// was removed is gone, and no reader sees a submission half replaced.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

#include "service/api_fixture.h"
#include "service/served_api.h"

namespace ttafel::service {
namespace {

using testing::has;
using testing::jsonfield;
using testing::tafel;

// More than 26, so the surnames of version() need a second letter for the client.
constexpr int kClients = 32;

// Two seconds in the suite; TTAFEL_SOAK_SECONDS=60 makes it the minute of a soak.
std::chrono::seconds runfor() {
    const char* soak = std::getenv("TTAFEL_SOAK_SECONDS");
    // atoi gives 0 for text that is no number, and max lifts that to a run of one second.
    return std::chrono::seconds(soak ? std::max(1, std::atoi(soak)) : 2);
}

// Version v of client c's Tiny Tafel: v + 1 lines, each with a surname that
// names both, so that lines of two versions cannot pass for one.
std::string version(int client, int v) {
    // Client 27's version 3 is ASHBBD with four lines, Place0 to Place3. Version 26 has the letter
    // A again, as version 0 has, but three lines instead of one; the text repeats only after 52
    // versions.
    const std::string surname = "ASH" + std::string(1, static_cast<char>('A' + client % 26)) +
                                std::string(1, static_cast<char>('A' + client / 26)) + std::string(1, static_cast<char>('A' + v % 26));
    std::vector<std::string> lines;
    for (int i = 0; i <= v % 4; ++i) lines.push_back("A261 1700 1800 " + surname + "\\Place" + std::to_string(i));
    return tafel("Client " + std::to_string(client), lines);
}

// Whether a public view shows exactly version v's lines.
bool shows(const std::string& view, int client, int v) {
    const std::string expected = version(client, v);
    // The 15 skipped are the length of the code, the two years and their spaces; the surname after
    // them is six letters, ASH and three more.
    const std::string surname = expected.substr(expected.find("A261 1700 1800 ") + 15, 6);
    std::size_t lines = 0;
    for (std::size_t at = 0; (at = view.find("\"surname\": \"", at)) != std::string::npos; ++lines) {
        // Steps over the 12 characters of the key and opening quote, so that the next search finds
        // the next line. Comparing seven characters takes in the closing quote, and a longer
        // surname cannot pass.
        at += 12;
        if (view.compare(at, 7, surname + "\"") != 0) return false;
    }
    // One foreign surname has already failed the view; the count catches lines missing or doubled.
    // Version 2 must show three, and an empty view fails, as the count wanted is at least 1.
    return lines == static_cast<std::size_t>(v % 4 + 1);
}

struct Kept {
    std::string id, token;
    int version = 0;
};

class ManyClients : public testing::OnEachBackend {};

TEST_P(ManyClients, LoseNothingAndSeeNothingHalfWritten) {
    Limits limits;
    // A refused write counts as a failure below, so the limit on writes is put out of the way.
    limits.writesperminute = 1'000'000;
    testing::Collection c(GetParam());
    Api api(*c.store, limits);
    testing::ServedApi served(api, limits);

    std::atomic<int> failures{0};
    // Sized before the threads start and not resized after: each thread touches the element of its
    // own client alone, so no lock is needed. The failure count is shared by all, and so is
    // atomic.
    std::vector<std::vector<Kept>> kept(kClients);
    std::vector<std::vector<std::string>> removed(kClients);
    const auto end = std::chrono::steady_clock::now() + runfor();
    std::vector<std::thread> clients;
    for (int client = 0; client < kClients; ++client) {
        clients.emplace_back([&, client] {
            httplib::Client http = served.client();
            // Seeded with the client's number: the draws are the same in every run, though how the
            // clients interleave is not.
            std::mt19937 random(static_cast<unsigned>(client));
            auto fail = [&](const std::string& what) {
                // Every failure is counted, but the first ten alone are reported in words.
                if (failures++ < 10) ADD_FAILURE() << "client " << client << ": " << what;
            };
            std::vector<Kept>& mine = kept[client];
            while (std::chrono::steady_clock::now() < end) {
                // Of eight draws, 0 and 1 submit, 2 and 3 replace, 4 removes, 5 matches, 6 and 7
                // view. A client that holds nothing submits whatever it drew.
                const unsigned choice = random() % 8;
                if (mine.empty() || choice < 2) {
                    const auto r = http.Post("/api/submissions", version(client, 0), "text/plain");
                    if (!r || r->status != 201) fail("submission: " + (r ? r->body : "no answer"));
                    else mine.push_back({jsonfield(r->body, "id"), jsonfield(r->body, "token"), 0});
                    continue;
                }
                Kept& one = mine[random() % mine.size()];
                const httplib::Headers auth{{"Authorization", "Bearer " + one.token}};
                if (choice < 4) {
                    const auto r = http.Put("/api/submissions/" + one.id, auth, version(client, one.version + 1), "text/plain");
                    if (!r || r->status != 200) fail("replacement: " + (r ? r->body : "no answer"));
                    else ++one.version;
                } else if (choice == 4) {
                    const auto r = http.Delete("/api/submissions/" + one.id, auth);
                    if (!r || r->status != 204) fail("removal: " + (r ? r->body : "no answer"));
                    // The id must be noted before the last entry is copied over this one; after
                    // that, one names another submission.
                    removed[client].push_back(one.id);
                    one = mine.back();
                    mine.pop_back();
                } else if (choice == 5) {
                    const auto r = http.Post("/api/match?limit=5", version(client, 0), "text/plain");
                    // Other clients change the collection all the while, so the matches themselves
                    // cannot be foretold and the status alone is checked.
                    if (!r || r->status != 200) fail("match: " + (r ? r->body : "no answer"));
                } else {
                    const auto r = http.Get("/api/submissions/" + one.id);
                    // No other client changes this submission, so the view must show exactly the
                    // last version acknowledged.
                    if (!r || r->status != 200 || !shows(r->body, client, one.version))
                        fail("view of version " + std::to_string(one.version) + ": " + (r ? r->body : "no answer"));
                }
            }
        });
    }
    // The main thread may read kept and removed only after every client has been joined.
    for (std::thread& t : clients) t.join();
    EXPECT_EQ(failures, 0);

    // Afterwards: each acknowledged submission in its last acknowledged
    // version, each removed one gone.
    std::size_t live = 0;
    for (int client = 0; client < kClients; ++client) {
        for (const Kept& one : kept[client]) {
            const Reply view = api.handle(testing::request("GET", "/api/submissions/" + one.id));
            EXPECT_TRUE(view.status == 200 && shows(view.body, client, one.version)) << view.body;
        }
        for (const std::string& id : removed[client])
            EXPECT_EQ(api.handle(testing::request("GET", "/api/submissions/" + id)).status, 404);
        live += kept[client].size();
    }
    const auto listed = c.store->list({0, 0});
    ASSERT_TRUE(std::holds_alternative<collection::SubmissionList>(listed));
    // The collection began empty, so a total above live means that something was stored without
    // being acknowledged, or outlived its removal.
    EXPECT_EQ(std::get<collection::SubmissionList>(listed).total, live);
}

TTAFEL_ON_EACH_BACKEND(ManyClients);

}  // namespace
}  // namespace ttafel::service
