// The collection's store, the same tests on each back end: an SQLite file,
// and a database on the tests' own PostgreSQL server.
#include "collection/store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <thread>

#include "collection/postgres_cluster.h"
#include "collection/postgres_database.h"
#include "collection/schema.h"
#include "collection/sqlite_database.h"
#include "collection/submission.h"
#include "collection/tokens.h"
#include "commands/temp_folder.h"
#include "matching/matcher.h"

namespace ttafel::collection {
namespace {

using matching::DataLine;

// A Tiny Tafel with these data lines under a full header.
std::string tafel(const std::string& name, const std::vector<std::string>& lines) {
    std::string text = "N " + name + "\r\nA 1 Main Street\r\nT (415) 555-1212\r\nS CIS 7000,1\r\n"
                       "B The Board/(415) 555-0000\r\nR Kept to myself\r\nF Velmora Lineage Suite\r\nZ " +
                       std::to_string(lines.size()) + "\r\n";
    for (const std::string& line : lines) text += line + "\r\n";
    return text + "W 22 Dec 2026\r\n";
}

// Goes through readsubmission, so the store is given what the parser makes of a whole file, line
// numbers included, and not a structure filled in by hand.
NewSubmission submission(const std::string& name, const std::vector<std::string>& lines,
                         std::string_view shown = "") {
    return readsubmission(tafel(name, lines), shown).submission;
}

// The value of a result, or a recorded test failure and an empty T, so that the test can run on.
// What it returns is a reference into the result: a temporary result dies at the end of the full
// expression, so callers copy the value or first give the result a name.
template <class T>
const T& ok(const StoreResult<T>& result) {
    if (const StoreError* error = std::get_if<StoreError>(&result)) ADD_FAILURE() << error->message;
    static const T none{};
    const T* value = std::get_if<T>(&result);
    return value ? *value : none;
}

// The counterpart of ok, for calls that must fail. A result that holds a value is itself recorded
// as a failure, so the Failed returned in that case cannot let a test pass.
template <class T>
StoreError::Kind failure(const StoreResult<T>& result) {
    const StoreError* error = std::get_if<StoreError>(&result);
    EXPECT_TRUE(error) << "no error";
    return error ? error->kind : StoreError::Kind::Failed;
}

// What a store offers a matcher holding my lines: the candidates, and each
// line of theirs that matched, as the index of its submission among the
// candidates and its text (none when the submission changed since), in
// submission and line order.
struct Offered {
    Candidates candidates;
    std::vector<std::pair<std::size_t, std::optional<std::string>>> lines;
};

// Takes the query by value because it fills in the keys of my lines itself; callers set the rules,
// the excluded submission and the cap. The store offers its lines to the matcher, the ranked
// matches are turned into places in submissions, and linetexts reads the texts for those places.
// An error from either store call is passed on.
StoreResult<Offered> offered(Store& store, const std::vector<DataLine>& mine, CandidateQuery query) {
    matching::Matcher matcher(query.rules);
    for (const DataLine& line : mine) matcher.addmine(line);
    for (const DataLine& line : matcher.mine()) query.mine.push_back(line.key());
    StoreResult<Candidates> found = store.offercandidates(query, matcher);
    if (auto* error = std::get_if<StoreError>(&found)) return *error;
    Offered out{std::move(std::get<Candidates>(found)), {}};
    // Refers to the candidates already moved into out, not to those in found, which are moved from
    // by now.
    const std::vector<StoredSubmission>& stored = out.candidates.stored;
    // A line of theirs can match several of mine; the set keeps it once, and sorts by submission
    // and then by line whatever the rank of the matches.
    std::set<std::pair<std::size_t, int>> kept;  // submission index, line
    for (const matching::Match& m : matcher.ranked()) {
        // A match's file is the store's own number of the submission, so it has to be looked up to
        // get the index among the candidates.
        const auto at = std::find_if(stored.begin(), stored.end(),
                                     [&](const StoredSubmission& s) { return s.number == m.file; });
        EXPECT_NE(at, stored.end());
        kept.insert({static_cast<std::size_t>(at - stored.begin()), matcher.theirs(m).line});
    }
    std::vector<StoredLine> where;
    for (const auto& [submission, line] : kept) where.push_back({stored[submission], line});
    StoreResult<std::vector<std::optional<std::string>>> texts = store.linetexts(where);
    if (auto* error = std::get_if<StoreError>(&texts)) return *error;
    // where was filled in the order of kept, and the texts answer it place by place, so one
    // iterator can walk beside the second loop over kept.
    auto text = std::get<std::vector<std::optional<std::string>>>(texts).begin();
    for (const auto& [submission, line] : kept) out.lines.emplace_back(submission, std::move(*text++));
    return out;
}

// A back end: where a new empty collection is, and a plain connection to it
// for what the tests do behind the store's back.
struct Backend {
    std::string name;
    std::function<std::string(testing::TempFolder&)> newplace;  // empty: not to be had here
    std::function<std::unique_ptr<Connection>(const std::string&)> connect;
    std::string whynot;
};

// GoogleTest finds this by argument-dependent lookup and prints the name for the parameter, where
// it would otherwise dump the object's bytes.
void PrintTo(const Backend& backend, std::ostream* out) { *out << backend.name; }

// The counter gives each call another file name, so two places asked of one folder would still be
// two collections.
Backend sqlitebackend() {
    return {"SQLite",
            [](testing::TempFolder& folder) {
                static std::atomic<int> files{0};
                return (folder.path / ("collection" + std::to_string(++files) + ".sqlite")).string();
            },
            [](const std::string& place) { return opensqlite(place); },
            {}};
}

// The server is asked for inside the lambda, when a test wants a place. Building the Backend for
// the list of parameters therefore starts nothing.
Backend postgresbackend() {
    return {"PostgreSQL",
            [](testing::TempFolder&) {
                testing::PostgresCluster* cluster = testing::PostgresCluster::shared(nullptr);
                return cluster ? cluster->newdatabase() : std::string();
            },
            [](const std::string& place) { return openpostgres(place); },
            {}};
}

// Each test runs once for each back end, with a new collection at place and one store open on it.
// Tests that need a second store, or the same collection opened again, call open, which uses the
// same place.
class StoreTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        // Asked before newplace so that the reason can be shown. A skip in SetUp also keeps the
        // test's body from running, so no test meets a store that was not opened.
        if (GetParam().name == "PostgreSQL") {
            std::string whynot;
            if (!testing::PostgresCluster::shared(&whynot)) GTEST_SKIP() << whynot;
        }
        place = GetParam().newplace(folder);
        store = open();
    }

    // Records a failure and gives nullptr when the store cannot be opened. Tests that expect
    // openstore to fail call it directly instead.
    std::unique_ptr<Store> open() {
        auto opened = openstore(place);
        if (auto* error = std::get_if<StoreError>(&opened)) {
            ADD_FAILURE() << error->message;
            return nullptr;
        }
        return std::move(std::get<std::unique_ptr<Store>>(opened));
    }

    // Adds under the hash of "token", which the replacement test later checks against, and gives
    // back the id.
    std::string add(const NewSubmission& s) { return ok(store->add(s, hashtoken("token"))).id; }

    // Members are destroyed in reverse order, so the store goes before the folder in which an
    // SQLite collection's file lies.
    testing::TempFolder folder;
    std::string place;
    std::unique_ptr<Store> store;
};

// An empty text or a year of 0 leaves that condition out: bywhat("", "K530", "", 0, 0) asks for
// the code alone.
LineSearch bywhat(std::string surname, std::string soundex, std::string place, int from, int to,
                  Paging paging = {}) {
    return {std::move(surname), std::move(soundex), std::move(place), from, to, paging};
}

// The first line has a mark after each year, * after 1793 and : after 1957, which are read as
// levels 3 and 2. The second has neither marks nor a late place.
const std::vector<std::string> kKennedy = {"K530 1793*1957:Kennedy\\Ireland/New York", "C200 1803 1833 Cox\\Ind"};

TEST_P(StoreTest, KeepsASubmissionAndShowsOnlyWhatIsPublic) {
    const std::string bytes = tafel("Ann Example", kKennedy);
    // Chooses S and R, the latter in small letters to show that case does not matter. N, F and W
    // are public without being chosen.
    const NewSubmission s = readsubmission(bytes, "S,r").submission;
    const SubmissionInfo added = ok(store->add(s, hashtoken("secret")));
    EXPECT_EQ(added.id.size(), 16u);
    EXPECT_EQ(added.linecount, 2);
    // A submission just added has one time for both; a later replacement moves the second.
    EXPECT_EQ(added.submitted, added.replaced);

    const Submission shown = ok(store->find(added.id, Access::Public));
    EXPECT_EQ(shown.info.name, "Ann Example");
    EXPECT_EQ(shown.info.submitted, added.submitted);
    std::string types;
    for (const HeaderLine& line : shown.header) types += line.type;
    EXPECT_EQ(types, "NSRFW");  // never A nor T; B was not chosen
    EXPECT_EQ(shown.header[1].text, "CIS 7000,1");
    // The bytes hold the address and telephone number as they were sent, so a public look must not
    // carry them.
    EXPECT_TRUE(shown.bytes.empty());
    ASSERT_EQ(shown.lines.size(), 2u);
    const DataLine& k = shown.lines[0];
    // Lines are counted from the top of the file, header included.
    EXPECT_EQ(k.line, 9);
    EXPECT_EQ(k.text, "K530 1793*1957:Kennedy\\Ireland/New York");
    EXPECT_EQ(k.code, "K530");
    EXPECT_EQ(std::tie(k.earliest, k.earlylevel, k.latest, k.latelevel), std::make_tuple(1793, 3, 1957, 2));
    EXPECT_EQ(std::tie(k.surname, k.earlyplace, k.lateplace), std::make_tuple("Kennedy", "Ireland", "New York"));

    const Submission kept = ok(store->find(added.id, Access::Private));
    EXPECT_EQ(kept.bytes, bytes);
    types.clear();
    // Private access gives the A, T and B lines as well. Z is in neither list: the count is not
    // kept among the header lines.
    for (const HeaderLine& line : kept.header) types += line.type;
    EXPECT_EQ(types, "NATSBRFW");
    EXPECT_TRUE(sametoken("secret", ok(store->tokenhash(added.id))));
    // The token is compared with its case: one capital makes it another token.
    EXPECT_FALSE(sametoken("Secret", ok(store->tokenhash(added.id))));

    const SubmissionList listed = ok(store->list({}));
    ASSERT_EQ(listed.submissions.size(), 1u);
    EXPECT_EQ(listed.submissions[0].id, added.id);
    EXPECT_EQ(listed.total, 1u);
}

TEST_P(StoreTest, AnUnknownIdIsNotFound) {
    const std::string id = add(submission("Ann", kKennedy));
    // Three kinds of id that cannot be there: one of the right length, one that would end a quoted
    // SQL string, and one that is not UTF-8, which PostgreSQL refuses as text. The last must still
    // come out as NotFound and not as a failed query.
    for (const std::string& unknown : {std::string("AAAAAAAAAAAAAAAA"), std::string("x'; DROP TABLE lines; --"),
                                      std::string("\xff\xfe", 2)}) {
        SCOPED_TRACE(unknown);
        EXPECT_EQ(failure(store->find(unknown, Access::Public)), StoreError::Kind::NotFound);
        EXPECT_EQ(failure(store->tokenhash(unknown)), StoreError::Kind::NotFound);
        EXPECT_EQ(failure(store->replace(unknown, submission("Bob", kKennedy))), StoreError::Kind::NotFound);
        EXPECT_EQ(failure(store->remove(unknown)), StoreError::Kind::NotFound);
    }
    // The lines table is still there and whole, so the quoted id was taken as a value and not as
    // SQL.
    EXPECT_EQ(ok(store->find(id, Access::Public)).lines.size(), 2u);
}

TEST_P(StoreTest, ReplacingKeepsTheIdAndThePlaceInSubmissionOrder) {
    const std::string first = add(submission("Ann", {"K530 1800 1850 Kennedy"}));
    const std::string second = add(submission("Bob", {"K530 1800 1850 Kenedy"}));
    const SubmissionInfo replaced =
        ok(store->replace(first, submission("Ann Replaced", {"K530 1810 1860 Canady", "S530 1700 1750 Smith"})));
    EXPECT_EQ(replaced.id, first);
    EXPECT_EQ(replaced.name, "Ann Replaced");
    EXPECT_EQ(replaced.linecount, 2);
    // Not strictly greater: both calls may fall within the same tick of the clock.
    EXPECT_GE(replaced.replaced, replaced.submitted);

    const Submission found = ok(store->find(first, Access::Public));
    ASSERT_EQ(found.lines.size(), 2u);
    EXPECT_EQ(found.lines[0].surname, "Canady");
    const SubmissionList listed = ok(store->list({}));
    ASSERT_EQ(listed.submissions.size(), 2u);
    EXPECT_EQ(listed.submissions[0].id, first);
    EXPECT_EQ(listed.submissions[1].id, second);
    EXPECT_TRUE(sametoken("token", ok(store->tokenhash(first))));
    const auto bycode = [&](const std::string& code) {
        return ok(store->searchlines(bywhat("", code, "", 0, 0))).total;
    };
    // Canady and Bob's Kenedy. Were the replaced Kennedy line still stored or counted, this would
    // be 3.
    EXPECT_EQ(bycode("K530"), 2u);
    EXPECT_EQ(bycode("S530"), 1u);

    ok(store->remove(first));
    EXPECT_EQ(failure(store->find(first, Access::Public)), StoreError::Kind::NotFound);
    EXPECT_EQ(ok(store->searchlines({})).total, 1u);  // no line of the removed is left
    EXPECT_EQ(bycode("K530"), 1u);
    EXPECT_EQ(bycode("S530"), 0u);
    EXPECT_EQ(ok(store->list({})).total, 1u);
}

TEST_P(StoreTest, ListsAPageAtATime) {
    std::vector<NewSubmission> many;
    for (int i = 0; i < 5; ++i) many.push_back(submission("Person " + std::to_string(i), kKennedy));
    const std::vector<std::string> hashes(5, hashtoken("token"));
    std::vector<std::string> ids;
    // Kept under a name because ok returns a reference into it, and the loop below goes through
    // that reference after the expression has ended.
    const auto added = store->addall(many, hashes);
    for (const SubmissionInfo& info : ok(added)) ids.push_back(info.id);
    ASSERT_EQ(ids.size(), 5u);
    // At most two, after skipping three: the fourth and fifth of the five. The total counts the
    // whole collection and not the page.
    const SubmissionList page = ok(store->list({2, 3}));
    ASSERT_EQ(page.submissions.size(), 2u);
    EXPECT_EQ(page.submissions[0].id, ids[3]);
    EXPECT_EQ(page.submissions[1].id, ids[4]);
    EXPECT_EQ(page.total, 5u);
}

// The candidates offered to a matcher give the matches that offering it
// every stored line gives: the same rule, whatever the rules.
TEST_P(StoreTest, CandidatesGiveAMatcherWhatEveryLineGivesIt) {
    // The lines are picked to fall on both sides of the rules. Some have no years or just a last
    // one, Smith's code is not among mine, and the gaps between my years and theirs are 3, 7, 10
    // and 43 years, to be tried with slacks of 0, 10 and 60.
    const std::vector<std::vector<std::string>> others = {
        {"K530 1780 1790 Kennedy\\Cork", "K530 1860 1870 Kenedy", "K530           Kennedy", "S530 1800 1850 Smith"},
        {"K530 1795 1795 Canady\\New York", "K530      1900 Kennedy", "B600 1700 1900 Bow"},
        {"K530 1700 1750 Kennedy", "C200 1840 1850 Cox\\Ind"},
    };
    for (const auto& lines : others) add(submission("Other", lines));
    const std::vector<std::string> mylines = {"K530 1793*1850:Kennedy\\Ireland/New York", "C200 1803 1833 Cox",
                                              "K530           Kennedy", "B600 1750 1760 Bow"};
    const std::vector<DataLine> mine = submission("Me", mylines).lines;

    struct Rules {
        int slack;
        bool undated;
    };
    for (const Rules rules : {Rules{0, false}, Rules{10, false}, Rules{0, true}, Rules{60, true}}) {
        SCOPED_TRACE("slack " + std::to_string(rules.slack) + (rules.undated ? ", undated" : ""));
        const matching::MatchRules matchrules{rules.slack, rules.undated};
        // What each match shows: my line, and whose line of theirs.
        const auto shown = [](const matching::Matcher& matcher, const std::vector<std::string>& owners) {
            std::vector<std::string> out;
            for (const matching::Match& m : matcher.ranked())
                out.push_back(matcher.mine(m).text + " | " + owners[m.file] + " | " +
                              std::string(matcher.theirs(m).text));
            return out;
        };

        // The yardstick: a matcher that is offered the stored lines one by one, with no query to
        // choose among them. The file number it is given is the index that the submission's id is
        // about to get in ids, so shown can look up the owner.
        matching::Matcher everything(matchrules);
        for (const DataLine& line : mine) everything.addmine(line);
        std::vector<std::string> ids;
        const SubmissionList all = ok(store->list({}));
        for (const SubmissionInfo& info : all.submissions) {
            const auto found = store->find(info.id, Access::Public);
            for (const DataLine& line : ok(found).lines) everything.offer(line, ids.size());
            ids.push_back(info.id);
        }

        matching::Matcher candidates(matchrules);
        for (const DataLine& line : mine) candidates.addmine(line);
        // The cap of 100 is far above the six K530 lines stored, so it cannot be what makes the
        // two matchers differ; leftout is checked to be empty for the same reason.
        CandidateQuery query{{}, matchrules, {}, 100};
        for (const DataLine& line : candidates.mine()) query.mine.push_back(line.key());
        const Candidates found = ok(store->offercandidates(query, candidates));
        // Their files are numbered as the store numbers their submissions;
        // their lines' texts are read from the store.
        std::map<std::size_t, std::string> owners;
        // submissions and stored run side by side: the same index gives a submission's public
        // description and the number its matches carry.
        for (std::size_t i = 0; i < found.submissions.size(); ++i)
            owners[static_cast<std::size_t>(found.stored[i].number)] = found.submissions[i]->id;
        std::vector<std::string> offered;
        for (const matching::Match& m : candidates.ranked()) {
            const auto number = std::find_if(found.stored.begin(), found.stored.end(),
                                             [&](const StoredSubmission& s) { return s.number == m.file; });
            ASSERT_NE(number, found.stored.end());
            const StoredLine where[] = {{*number, candidates.theirs(m).line}};
            const auto text = ok(store->linetexts(where));
            ASSERT_EQ(text.size(), 1u);
            offered.push_back(candidates.mine(m).text + " | " + owners[m.file] + " | " + text[0].value_or("?"));
        }
        // Compared as lists, so the matches must come in the same rank as well as be the same
        // ones.
        EXPECT_EQ(offered, shown(everything, ids));
        // Without this, two matchers that found nothing at all would agree and pass.
        EXPECT_FALSE(offered.empty());
        EXPECT_TRUE(found.leftout.empty());
    }
}

TEST_P(StoreTest, CandidatesComeOldestFirstCappedPerCodeWithTheRestCounted) {
    const std::string a = add(submission("A", {"K530 1800 1850 Kennedy", "K530 1801 1851 Kenedy",
                                               "S530 1700 1700 Smith", "S530 1600 1600 Smith"}));
    const std::string b = add(submission("B", {"K530 1802 1852 Kennedy", "K530 1900 1950 Kennedy"}));
    const std::string c = add(submission("C", {"K530 1803 1853 Canady", "K530 1990 1999 Kennedy"}));
    // My K530 lines span 1800 to 1940, which five of the six of theirs
    // meet; my S530 line meets one. Left out are the lines not looked at.
    const std::vector<DataLine> mine =
        submission("Me", {"K530 1800 1860 Kennedy", "S530 1700 1700 Smith", "K530 1940 1940 Kennedy"}).lines;
    CandidateQuery query{{}, {}, {}, 2};
    // Each line of theirs that matched as its submission's name and its
    // code and first year.
    const auto taken = [&](const Offered& found) {
        // Nine characters hold the code, a space and the first year, as in "K530 1800".
        std::vector<std::string> out;
        for (const auto& [submission, text] : found.lines)
            out.push_back(found.candidates.submissions[submission]->name + " " + text.value_or("?").substr(0, 9));
        return out;
    };
    const auto leftout = [](const Offered& found) {
        std::vector<std::string> out;
        for (const Candidates::LeftOut& code : found.candidates.leftout)
            out.push_back(code.code + " " + std::to_string(code.lines));
        return out;
    };

    // The cap of 2 is used up by A's two K530 lines. The code has six lines in all, so 6 - 2 = 4
    // are reported. S530 gave one match, short of the cap, so its line of 1600, which misses my
    // years, is not reported.
    const Offered found = ok(offered(*store, mine, query));
    ASSERT_EQ(found.candidates.submissions.size(), 1u);
    EXPECT_EQ(found.candidates.submissions[0]->id, a);
    EXPECT_EQ(taken(found), (std::vector<std::string>{"A K530 1800", "A K530 1801", "A S530 1700"}));
    EXPECT_EQ(leftout(found), std::vector<std::string>{"K530 4"});

    // Without A there are four K530 lines; B's two fill the cap and C's two are left. A's lines
    // count neither as taken nor as left out, and S530 is gone with them.
    query.excluded = a;
    const Offered others = ok(offered(*store, mine, query));
    ASSERT_EQ(others.candidates.submissions.size(), 1u);
    EXPECT_EQ(others.candidates.submissions[0]->id, b);
    EXPECT_EQ(taken(others), (std::vector<std::string>{"B K530 1802", "B K530 1900"}));
    EXPECT_EQ(leftout(others), std::vector<std::string>{"K530 2"});

    query.excluded.clear();
    // A cap of 0 means no cap: the five K530 lines that meet my years come, and C's line of 1990
    // does not, yet nothing is reported as left out.
    query.percode = 0;
    const Offered all = ok(offered(*store, mine, query));
    EXPECT_EQ(taken(all), (std::vector<std::string>{"A K530 1800", "A K530 1801", "A S530 1700", "B K530 1802",
                                                    "B K530 1900", "C K530 1803"}));
    ASSERT_EQ(all.candidates.submissions.size(), 3u);
    EXPECT_EQ(all.candidates.submissions[2]->id, c);
    EXPECT_TRUE(all.candidates.leftout.empty());

    // An excluded id that is not in the collection is an error and is not passed over, so a caller
    // learns that its own submission has gone.
    query.excluded = "nobody's id";
    EXPECT_EQ(failure(offered(*store, mine, query)), StoreError::Kind::NotFound);
}

// The cap counts only the lines that meet my years, in submission and line
// order, however the lines lie in the database: here A was replaced after B
// came, so its lines were stored last, and one of its lines lies between two
// that are taken.
TEST_P(StoreTest, TheCapTakesTheFirstLinesThatMeetInSubmissionOrder) {
    const std::string a = add(submission("A", {"K530 1900 1900 Kennedy"}));
    add(submission("B", {"K530 1802 1852 Kennedy", "K530 1803 1853 Kennedy", "K530 1804 1854 Kennedy"}));
    ok(store->replace(a, submission("A", {"K530 1800 1850 Kennedy", "K530 1600 1600 Kennedy",
                                          "K530 1801 1851 Kennedy"})));
    const std::vector<DataLine> mine = submission("Me", {"K530 1800 1860 Kennedy"}).lines;
    // Gives the taken lines as name and first year, which stands at characters 5 to 8 of a line,
    // and then the count left out, if there is one.
    const auto taken = [&](std::size_t percode) {
        const Offered found = ok(offered(*store, mine, {{}, {}, {}, percode}));
        std::vector<std::string> out;
        for (const auto& [submission, text] : found.lines)
            out.push_back(found.candidates.submissions[submission]->name + " " + text.value_or("?").substr(5, 4));
        for (const Candidates::LeftOut& code : found.candidates.leftout)
            out.push_back("left out " + std::to_string(code.lines));
        return out;
    };
    // Six K530 lines are stored. The count is those six less the ones taken, so A's line of 1600
    // is in it: with a cap of 2, A's 1800 and 1801 are taken and 6 - 2 = 4 remain.
    EXPECT_EQ(taken(1), (std::vector<std::string>{"A 1800", "left out 5"}));
    EXPECT_EQ(taken(2), (std::vector<std::string>{"A 1800", "A 1801", "left out 4"}));
    EXPECT_EQ(taken(4), (std::vector<std::string>{"A 1800", "A 1801", "B 1802", "B 1803", "left out 2"}));
    // Five lines meet my years, which is below the cap of 6, so nothing was cut off and the line
    // of 1600 is not reported.
    EXPECT_EQ(taken(6), (std::vector<std::string>{"A 1800", "A 1801", "B 1802", "B 1803", "B 1804"}));
}

TEST_P(StoreTest, SearchesLinesBySurnameCodePlaceAndYears) {
    const std::string a = add(submission("A", {"K530 1800 1850 Kennedy\\County Cork/New York",
                                               "O236 1700 1750 ÖSTERGÅRD\\Göteborg",
                                               "S530 1820 1830 Smith\\York"}));
    const std::string b = add(submission("B", {"K530 1900 1950 KENNEDY\\Boston", "C200           Cox\\new york"}));

    // The expected lines are in submission and line order, and the search's total must be their
    // number.
    struct Case {
        LineSearch search;
        std::vector<std::string> found;  // submission name and surname
    };
    // Surnames are compared whole, without regard to case or outer spaces, so "Kenned" finds
    // nothing. Places are compared by words: "YORK" finds both New York and York, while "new York"
    // needs both words and leaves Smith out. A name given as the code is coded first, so Kanady
    // becomes K530. Years ask for an overlap: 1840 to 1900 meets 1800-1850 and 1900-1950, and the
    // undated Cox line is not found by years.
    const Case cases[] = {
        {bywhat("kennedy", "", "", 0, 0), {"A Kennedy", "B KENNEDY"}},
        {bywhat(" östergård ", "", "", 0, 0), {"A ÖSTERGÅRD"}},
        {bywhat("Kenned", "", "", 0, 0), {}},
        {bywhat("", "k530", "", 0, 0), {"A Kennedy", "B KENNEDY"}},
        {bywhat("", "Kanady", "", 0, 0), {"A Kennedy", "B KENNEDY"}},
        {bywhat("", "", "YORK", 0, 0), {"A Kennedy", "A Smith", "B Cox"}},
        {bywhat("", "", "new York", 0, 0), {"A Kennedy", "B Cox"}},
        {bywhat("", "", "göteborg", 0, 0), {"A ÖSTERGÅRD"}},
        {bywhat("", "", "", 1840, 1900), {"A Kennedy", "B KENNEDY"}},
        {bywhat("", "", "", 0, 1760), {"A ÖSTERGÅRD"}},
        {bywhat("kennedy", "", "", 1860, 0), {"B KENNEDY"}},
        {bywhat("", "K530", "cork", 0, 0), {"A Kennedy"}},
        {bywhat("'; DELETE FROM lines; --", "", "", 0, 0), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search.surname + "|" + c.search.soundex + "|" + c.search.place);
        // The page's lines are views of texts that the page holds, so the result has to live as
        // long as they are looked at.
        const StoreResult<LinePage> result = store->searchlines(c.search);
        const LinePage& page = ok(result);
        std::vector<std::string> found;
        for (const FoundLine& line : page.lines)
            found.push_back(std::string(line.name) + " " + std::string(line.line.surname));
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(page.total, c.found.size());
    }
    // Two lines after skipping one: the collection's second and third, ÖSTERGÅRD and Smith, both
    // of A. The total stays at the five lines that the search finds.
    const StoreResult<LinePage> result = store->searchlines(bywhat("", "", "", 0, 0, {2, 1}));
    const LinePage& page = ok(result);
    ASSERT_EQ(page.lines.size(), 2u);
    EXPECT_EQ(page.lines[0].line.surname, "ÖSTERGÅRD");
    EXPECT_EQ(page.lines[1].id, a);
    EXPECT_EQ(page.total, 5u);
    EXPECT_EQ(ok(store->searchlines({})).lines.back().id, b);
}

// A page's lines are views of its texts: they stay valid as texts fill
// block after block, and when the page is moved.
TEST(KeptTexts, ViewsStayValidAcrossBlocksAndMoves) {
    LinePage page;
    std::vector<std::string> texts;
    // Lengths run from 1 to 50 and come to 76,500 characters together, so the texts cannot fit
    // into one block. The separate copies in texts are what the views are checked against in the
    // end.
    for (int i = 0; i < 3000; ++i) texts.push_back(std::string(static_cast<std::size_t>(i % 50), 'a' + i % 26) + "#");
    texts.push_back(std::string(40000, 'z'));  // larger than a block
    texts.push_back("");
    for (const std::string& text : texts) page.lines.push_back({page.texts.keep(text), {}, {}});
    // The views were taken before the move and are read after it: a page that moved its characters
    // to another place would leave them dangling.
    const LinePage moved = std::move(page);
    ASSERT_EQ(moved.lines.size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(moved.lines[i].id, texts[i]);
}

TEST_P(StoreTest, KeepsMessagesAndTheOwnersChoicesUntilTheSubmissionGoes) {
    const std::string id = add(submission("Ann", kKennedy));
    EXPECT_TRUE(ok(store->messages(id)).empty());
    ok(store->addmessage(id, {100, "bob@example.org", "We share Kennedy"}));
    // The length is given because the literal would otherwise end at its zero byte: 6 + 1 + 3 = 10
    // characters. PostgreSQL's text cannot hold that byte, so it comes back as U+FFFD, on SQLite
    // as well.
    ok(store->addmessage(id, {50, "", std::string("second\0one", 10)}));
    const std::vector<Message> kept = ok(store->messages(id));
    ASSERT_EQ(kept.size(), 2u);  // in the order they came, whatever their times
    EXPECT_EQ(std::tie(kept[0].sent, kept[0].from, kept[0].text), std::make_tuple(100, "bob@example.org", "We share Kennedy"));
    EXPECT_EQ(kept[1].text, "second\uFFFDone");

    EXPECT_FALSE(ok(store->owner(id)).notices);
    ok(store->setowner(id, {true, "ann@example.org", 0}));
    // visit returns the owner as it was before this visit and then records the time. The first
    // call therefore still gives the 0 set above, and the second gives the time of the first.
    const Owner first = ok(store->visit(id));
    EXPECT_TRUE(first.notices);
    EXPECT_EQ(first.email, "ann@example.org");
    EXPECT_EQ(first.lastvisit, 0);
    EXPECT_GT(ok(store->visit(id)).lastvisit, 0);
    EXPECT_GT(ok(store->owner(id)).lastvisit, 0);

    // Messages and choices go with the submission. The calls below must say NotFound, including
    // those that write, so that nothing is stored for an id that has gone.
    ok(store->remove(id));
    EXPECT_EQ(failure(store->messages(id)), StoreError::Kind::NotFound);
    EXPECT_EQ(failure(store->addmessage(id, {1, "", "late"})), StoreError::Kind::NotFound);
    EXPECT_EQ(failure(store->visit(id)), StoreError::Kind::NotFound);
    EXPECT_EQ(failure(store->setowner(id, {})), StoreError::Kind::NotFound);
}

TEST_P(StoreTest, TheFirstSecretOfANameIsKeptForEveryStoreOnTheDatabase) {
    EXPECT_EQ(ok(store->secret("forms", "one")), "one");
    // A second store on the same collection offers "two" and is given "one": the value passed in
    // counts only while the name has none.
    EXPECT_EQ(ok(open()->secret("forms", "two")), "one");
    EXPECT_EQ(ok(store->secret("other", "three")), "three");
}

TEST_P(StoreTest, TwoStoresOnOneDatabaseAreOneCollection) {
    // Opened before anything is added, so whatever it finds later was read or brought up to date
    // after it was opened.
    std::unique_ptr<Store> other = open();
    ASSERT_TRUE(other);
    const std::string id = add(submission("Ann", kKennedy));
    EXPECT_EQ(ok(other->find(id, Access::Public)).info.name, "Ann");
    const std::vector<DataLine> mine = submission("Me", {"K530 1800 1800 Kennedy"}).lines;
    EXPECT_EQ(ok(offered(*other, mine, {{}, {}, {}, 10})).lines.size(), 1u);
    // Each matches what the other changed since, at once.
    ok(store->replace(id, submission("Ann", {"K530 1800 1800 Kennedy", "K530 1790 1801 Kenedy"})));
    // Both new lines meet 1800, the second with its span of 1790 to 1801. An answer from what this
    // store matched before would still hold one line.
    const Offered replaced = ok(offered(*other, mine, {{}, {}, {}, 10}));
    ASSERT_EQ(replaced.lines.size(), 2u);
    EXPECT_EQ(replaced.lines[1].second, "K530 1790 1801 Kenedy");
    ok(other->remove(id));
    EXPECT_EQ(failure(store->find(id, Access::Public)), StoreError::Kind::NotFound);
    EXPECT_TRUE(ok(offered(*store, mine, {{}, {}, {}, 10})).lines.empty());
}

// As after a restart of the server: the store's pooled connections are
// closed under it, and the next call takes new ones without a failure.
TEST_P(StoreTest, ConnectionsTheServerClosedAreReplacedWithoutAFailure) {
    if (GetParam().name != "PostgreSQL") GTEST_SKIP() << "an SQLite file has no server to close connections";
    const std::string id = add(submission("Ann", kKennedy));
    // Ends the other sessions on this test's database, sparing its own, and waits up to 5000 ms
    // for each to be gone. Without the wait the next call might still find its old connection
    // alive.
    GetParam().connect(place)->run("SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity WHERE "
                                   "datname = current_database() AND pid <> pg_backend_pid()",
                                   {});
    EXPECT_EQ(ok(store->find(id, Access::Public)).info.name, "Ann");
    EXPECT_EQ(ok(store->list({})).total, 1u);
}

// A line's text is read only while its submission is as it was matched.
TEST_P(StoreTest, TheTextOfALineMatchedIsNotReadOnceItsSubmissionChanged) {
    const std::string id = add(submission("Ann", {"K530 1800 1800 Kennedy"}));
    const std::vector<DataLine> mine = submission("Me", {"K530 1800 1800 Kennedy"}).lines;
    const Offered before = ok(offered(*store, mine, {{}, {}, {}, 10}));
    ASSERT_EQ(before.candidates.stored.size(), 1u);
    // Names the submission as it was when matched, together with a line number.
    const StoredLine line[] = {{before.candidates.stored[0], 9}};  // under a header of eight lines
    EXPECT_EQ(ok(store->linetexts(line)), std::vector<std::optional<std::string>>{"K530 1800 1800 Kennedy"});
    ok(store->replace(id, submission("Ann", {"K530 1800 1800 Kenedy"})));
    EXPECT_EQ(ok(store->linetexts(line)), std::vector<std::optional<std::string>>{std::nullopt});
}

// A collection made by the program before the codes were counted.
TEST_P(StoreTest, AnOlderSchemaIsBroughtUpToDateWithWhatItHolds) {
    add(submission("Ann", kKennedy));
    add(submission("Bob", {"K530 1800 1850 Kenedy"}));
    // Closed first, so that no open store holds the tables that are about to be taken away.
    store.reset();
    // Takes the database back to version 1: the later tables and columns go, and so do their rows
    // in schema_version, from which the next opening tells what is to be done. The submissions and
    // their lines stay.
    GetParam().connect(place)->script(
        "DROP TABLE codecounts; DROP TABLE messages; DROP TABLE secrets; ALTER TABLE submissions DROP COLUMN notices; "
        "ALTER TABLE submissions DROP COLUMN email; ALTER TABLE submissions DROP COLUMN lastvisit; "
        "DROP TABLE changes; ALTER TABLE submissions DROP COLUMN changed; "
        "DELETE FROM schema_version WHERE version >= 2");
    // Opening is what migrates. Afterwards Ann's and Bob's K530 lines must be found as before, and
    // a new submission must be counted along with them.
    store = open();
    ASSERT_TRUE(store);
    EXPECT_EQ(ok(store->searchlines(bywhat("", "K530", "", 0, 0))).total, 2u);
    add(submission("Cy", {"K530 1800 1850 Canady"}));
    EXPECT_EQ(ok(store->searchlines(bywhat("", "K530", "", 0, 0))).total, 3u);
    const std::vector<DataLine> mine = submission("Me", {"K530 1800 1800 Kennedy"}).lines;
    // Ann's 1793-1957 and the two spans of 1800-1850 meet my year, so matching works on the lines
    // from before the migration and on the new one alike.
    EXPECT_EQ(ok(offered(*store, mine, {{}, {}, {}, 10})).lines.size(), 3u);
    std::int64_t version = 0;
    GetParam().connect(place)->run("SELECT MAX(version) FROM schema_version", {},
                                   [&](const Row& row) { version = row.integer(0); });
    EXPECT_EQ(version, schemaversion());
}

TEST_P(StoreTest, ASchemaNewerThanTheProgramIsRefused) {
    store.reset();
    open();  // opened again: nothing to migrate
    GetParam().connect(place)->script("INSERT INTO schema_version (version) VALUES (" +
                                      std::to_string(schemaversion() + 1) + ")");
    // Calls openstore itself because the fixture's open would record the expected refusal as a
    // failure.
    auto opened = openstore(place);
    ASSERT_TRUE(std::holds_alternative<StoreError>(opened));
    EXPECT_NE(std::get<StoreError>(opened).message.find("newer than this program knows"), std::string::npos);
}

// A failure between taking out the old lines and putting in the new: the
// submission is as it was.
TEST_P(StoreTest, AReplacementThatFailsHalfwayChangesNothing) {
    const std::string id = add(submission("Ann", kKennedy));
    const auto connection = GetParam().connect(place);
    // The two databases write triggers differently, but the effect is the same: storing a line
    // with the surname Crash fails, and other lines go in as usual. The failure thus comes in the
    // middle of the store's work and not at its start.
    if (connection->dialect() == Dialect::Sqlite) {
        connection->script("CREATE TRIGGER fail BEFORE INSERT ON lines WHEN NEW.surname = 'Crash' "
                           "BEGIN SELECT RAISE(ABORT, 'the disk is gone'); END");
    } else {
        connection->script("CREATE FUNCTION fail() RETURNS trigger AS $$ BEGIN IF NEW.surname = 'Crash' THEN "
                           "RAISE EXCEPTION 'the disk is gone'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql; "
                           "CREATE TRIGGER fail BEFORE INSERT ON lines FOR EACH ROW EXECUTE FUNCTION fail()");
    }
    EXPECT_EQ(failure(store->replace(id, submission("Bob", {"K530 1800 1850 Crash"}))), StoreError::Kind::Failed);
    const Submission found = ok(store->find(id, Access::Private));
    EXPECT_EQ(found.info.name, "Ann");
    // Equal times show that the change of the submission's own row was undone too, and not just
    // that of its lines.
    EXPECT_EQ(found.info.submitted, found.info.replaced);
    ASSERT_EQ(found.lines.size(), 2u);
    EXPECT_EQ(found.lines[0].surname, "Kennedy");
    EXPECT_EQ(found.bytes, tafel("Ann", kKennedy));
    EXPECT_EQ(failure(store->add(submission("Bob", {"K530 1800 1850 Crash"}), "hash")), StoreError::Kind::Failed);
    // Many at once: none of them when one fails.
    const NewSubmission many[] = {submission("Cy", kKennedy), submission("Di", {"K530 1800 1850 Crash"})};
    const std::string hashes[] = {"hash", "hash"};
    EXPECT_EQ(failure(store->addall(many, hashes)), StoreError::Kind::Failed);
    EXPECT_EQ(ok(store->list({})).total, 1u);
    // The store goes on working after the failures.
    EXPECT_EQ(ok(store->replace(id, submission("Bob", {"K530 1800 1850 Kennedy"}))).linecount, 1);
}

// Writers replace and remove while readers look: every submission a reader
// sees is whole, of one version, and nothing answered is lost.
TEST_P(StoreTest, ManyThreadsAtOnceLoseNothingAndSeeNothingHalfWritten) {
    // Version v of a submission: v + 1 lines, each with the surname V<v>.
    const auto version = [](int v) {
        // The number of lines and the surname both follow from v, so a reader can tell from either
        // one what the other must be. A mixture of two versions gives itself away.
        std::vector<std::string> lines;
        for (int i = 0; i <= v; ++i)
            lines.push_back("K530 1800 1850 V" + std::to_string(v) + "\\Place " + std::to_string(i));
        return submission("Version " + std::to_string(v), lines);
    };
    constexpr int kWriters = 4, kReaders = 4, kRounds = 15;
    std::atomic<int> writersleft{kWriters};
    // Each writer touches just its own map, and the vector keeps its size while they run, so no
    // lock is needed. The main thread reads the maps after joining.
    std::vector<std::map<std::string, int>> kept(kWriters);  // per writer: id and its last version
    std::atomic<int> halfseen{0}, failures{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w) {
        threads.emplace_back([&, w] {
            std::string current;
            for (int round = 0; round < kRounds; ++round) {
                // Versions 0 to 5, so 1 to 6 lines. The current submission is removed in rounds 4,
                // 9 and 14, added anew in even rounds or when there is none, and replaced
                // otherwise. Round 2 adds while the first submission stays, so a writer ends with
                // four: seven added and three removed.
                const int v = round % 6;
                if (round % 5 == 4 && !current.empty()) {
                    if (std::holds_alternative<StoreError>(store->remove(current))) ++failures;
                    kept[w].erase(current);
                    current.clear();
                } else if (current.empty() || round % 2 == 0) {
                    const auto added = store->add(version(v), "hash");
                    if (const auto* info = std::get_if<SubmissionInfo>(&added)) {
                        current = info->id;
                        kept[w][current] = v;
                    } else {
                        ++failures;
                    }
                } else {
                    if (std::holds_alternative<StoreError>(store->replace(current, version(v)))) ++failures;
                    kept[w][current] = v;
                }
            }
            // Comes last, so the readers keep looking until the last writer has finished.
            --writersleft;
        });
    }
    // Matches by code and years whatever the surname, so each line the writers store is a match
    // and a submission should be offered with its full number of lines.
    const std::vector<DataLine> mine = submission("Me", {"K530 1800 1800 Anyone"}).lines;
    for (int r = 0; r < kReaders; ++r) {
        threads.emplace_back([&] {
            while (writersleft > 0) {
                // The cap of 10000 is out of reach: seven additions of at most six lines by four
                // writers make 168. A missing line can therefore not be put down to the cap.
                const auto found = offered(*store, mine, {{}, {}, {}, 10000});
                const Offered* offers = std::get_if<Offered>(&found);
                if (!offers) {
                    ++failures;
                    continue;
                }
                const Candidates* candidates = &offers->candidates;
                // The surnames of each submission's lines, where they could
                // still be read: its lines matched are all of one version.
                std::vector<std::multiset<std::string>> bysubmission(candidates->submissions.size());
                std::vector<std::size_t> offeredlines(candidates->submissions.size());
                std::set<std::size_t> changedsince;
                for (const auto& [submission, text] : offers->lines) {
                    // Counted before the text is looked at, so the number of lines matched can be
                    // checked even when a writer changed the submission before its texts were
                    // read.
                    ++offeredlines[submission];
                    if (!text) changedsince.insert(submission);
                    else bysubmission[submission].insert(text->substr(15, text->find('\\') - 15));
                }
                for (std::size_t s = 0; s < bysubmission.size(); ++s) {
                    // Version v has v + 1 lines, so the count in the description gives the version
                    // that the matched lines must belong to.
                    const int v = candidates->submissions[s]->linecount - 1;
                    if (static_cast<int>(offeredlines[s]) != v + 1) ++halfseen;
                    // Some of its texts could not be read any more, so there is no full set of
                    // surnames to compare; that is no error while writers are at work.
                    if (changedsince.count(s) > 0) continue;
                    const std::string& surname = *bysubmission[s].begin();
                    if (bysubmission[s].count(surname) != bysubmission[s].size() || surname != "V" + std::to_string(v))
                        ++halfseen;
                }
                // A submission read whole is of one version too, if it is still there.
                if (candidates->submissions.empty()) continue;
                const auto read = store->find(candidates->submissions.back()->id, Access::Public);
                if (const auto* found = std::get_if<Submission>(&read)) {
                    // Turns the name "Version 3" into "V3", the surname that the lines of that
                    // version carry.
                    const std::string version = "V" + found->info.name.substr(found->info.name.find(' ') + 1);
                    if (static_cast<int>(found->lines.size()) != found->info.linecount ||
                        !std::all_of(found->lines.begin(), found->lines.end(),
                                     [&](const DataLine& line) { return line.surname == version; }))
                        ++halfseen;
                } else if (std::get<StoreError>(read).kind != StoreError::Kind::NotFound) {
                    // Not being found is fine, since a writer may have removed the submission in
                    // between; another kind of error is not.
                    ++failures;
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(halfseen, 0);
    // The writers' own records are the measure: what they kept must be there in its last version,
    // and the total must be their sum, so a removed submission that came back would show as well.
    std::size_t total = 0;
    for (const auto& writer : kept) {
        for (const auto& [id, v] : writer) {
            const Submission found = ok(store->find(id, Access::Public));
            EXPECT_EQ(found.info.name, "Version " + std::to_string(v));
            EXPECT_EQ(found.lines.size(), static_cast<std::size_t>(v + 1));
        }
        total += writer.size();
    }
    EXPECT_EQ(ok(store->list({})).total, total);
}

// Names the instances after the back end, as in Backends/StoreTest.ListsAPageAtATime/SQLite.
// GoogleTest takes letters, digits and underscores in such names, so another back end's name must
// keep to them.
INSTANTIATE_TEST_SUITE_P(Backends, StoreTest, ::testing::Values(sqlitebackend(), postgresbackend()),
                         [](const auto& info) { return info.param.name; });

TEST(OpenStore, SaysWhyADatabaseCannotBeOpened) {
    // SQLite makes a missing file but not a missing folder, so this cannot be opened; the message
    // has to name the path.
    const auto nofolder = openstore("/nonexistent-folder/collection.sqlite");
    ASSERT_TRUE(std::holds_alternative<StoreError>(nofolder));
    EXPECT_EQ(std::get<StoreError>(nofolder).kind, StoreError::Kind::Unavailable);
    EXPECT_NE(std::get<StoreError>(nofolder).message.find("/nonexistent-folder/collection.sqlite"), std::string::npos);

    // The URI's beginning selects PostgreSQL, and the host is a folder with no socket in it. The
    // connection fails without a server being needed, so this runs where none is installed.
    const auto noserver = openstore("postgresql://nobody@/none?host=/nonexistent-folder");
    ASSERT_TRUE(std::holds_alternative<StoreError>(noserver));
    EXPECT_EQ(std::get<StoreError>(noserver).kind, StoreError::Kind::Unavailable);
    EXPECT_NE(std::get<StoreError>(noserver).message.find("PostgreSQL"), std::string::npos);
}

}  // namespace
}  // namespace ttafel::collection
