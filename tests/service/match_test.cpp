// Matching against the collection: the rule, order and forms of `ttafel
// match`, paged, with the candidates of each line capped; and the search of
// the stored lines. The same on each back end.
#include <gtest/gtest.h>

#include "run_program.h"
#include "service/api_fixture.h"

namespace ttafel::service {
namespace {

using testing::ApiFixture;
using testing::has;
using testing::jsonfield;
using testing::tafel;

// Its three codes all occur in the lines below, so each of these lines has candidates to be
// ranked.
const std::string kMine = tafel("Me", {
                                          "A261 1700 1760*ASHCRAFT\\Monongalia, Virginia/Ohio",
                                          "B260 1750 1800 BAKER\\Kent",
                                          "K530 1800 1850 KENNEDY\\Cork, Ireland",
                                      });

// Three researchers; lines that rank equal, lines of other spellings and
// places, lines whose years miss mine by a little and lines of no year.
const std::vector<std::string> kTheirs[] = {
    {"A261 1720 1780 ASHCROFT\\Virginia", "B260 1790 1830 BAKER\\Kent", "K530 1849 1900 KENNEDY\\Cork"},
    {"A261 1740 1790:ASHCRAFT\\Ohio", "B260 1700 1760 BAKER\\Kent", "A261           ASHCRAFT", "K530 1700 1790 KENNEDY"},
    {"A261 1710 1765 ASHCRAFT\\Monongalia, Virginia/Ohio", "B260 1802 1850*BAKER\\Kent/Kent", "A261 1720 1730 ASHCROFT"},
};

// Each test makes its own fixture and fills it here, so no test sees what another stored.
class CollectionMatch : public testing::OnEachBackend {
protected:
    // Submits the three, oldest first, and gives their ids.
    std::vector<std::string> submitall(ApiFixture& f) {
        std::vector<std::string> ids;
        const char* names[] = {"Ann", "Bob", "Cy"};
        // Keeps the ids in the order of kTheirs, which the tests rely on: ids[2] is Cy's.
        for (std::size_t i = 0; i < std::size(kTheirs); ++i) ids.push_back(f.submit(tafel(names[i], kTheirs[i])).first);
        return ids;
    }
};

// The built ttafel program gives the expected answer: it matches files of the same text, and the
// service's CSV must equal its output byte for byte, but for the name of one column.
TEST_P(CollectionMatch, RanksAndWritesAsTtafelMatchDoesWithTheSameFiles) {
    ApiFixture f(GetParam());
    const std::vector<std::string> ids = submitall(f);
    // The same Tiny Tafels as files named after the submissions, offered in
    // the order they were submitted.
    testing::TempFolder files;
    // The file is called request because the program writes file names into its rows, and the
    // service writes that word for a Tafel that was posted.
    files.write("request", kMine);
    std::vector<std::string> args{"match", "--format", "csv"};
    const char* names[] = {"Ann", "Bob", "Cy"};
    for (std::size_t i = 0; i < ids.size(); ++i) files.write(ids[i], tafel(names[i], kTheirs[i]));
    // The gaps in years fall between these: B260 from 1802 begins two years after mine ends, and
    // K530 to 1790 ends ten years before mine begins.
    for (const std::string_view slack : {"0", "5", "50"}) {
        for (const bool undated : {false, true}) {
            std::vector<std::string> run = args;
            run.insert(run.end(), {"--slack", std::string(slack)});
            if (undated) run.push_back("--undated");
            // A random id may begin with '-': the operands follow "--".
            run.insert(run.end(), {"--", "request"});
            // Given in the order of submission, so that lines of equal rank come out in the same
            // order from both.
            run.insert(run.end(), ids.begin(), ids.end());
            // Run inside the folder, so the names in the output are bare ids without a path.
            testing::ProgramRun expected = testing::runbuilt("ttafel", run, files.path);
            ASSERT_EQ(expected.status, 0) << expected.err;
            // Replaces the first occurrence alone, which is in the header row.
            expected.out.replace(expected.out.find("their_file"), 10, "their_submission");

            const Reply reply = f.call("POST", "/api/match?format=csv&slack=" + std::string(slack) + (undated ? "&undated=1" : ""), kMine);
            EXPECT_EQ(reply.status, 200) << reply.body;
            EXPECT_EQ(reply.contenttype, "text/csv; charset=utf-8");
            EXPECT_EQ(reply.body, expected.out) << "slack " << slack << (undated ? ", undated" : "");
            // One line of the output is the header, so 6 line ends mean 5 matches.
            const std::size_t rows = static_cast<std::size_t>(std::count(expected.out.begin(), expected.out.end(), '\n')) - 1;
            // The total must be the first of the reply's headers, as it is looked up by position.
            EXPECT_EQ(reply.headers[0], (std::pair<std::string, std::string>("X-Total-Count", std::to_string(rows))));
        }
    }
}

TEST_P(CollectionMatch, PagesTheMatchesWithTheirTotal) {
    ApiFixture f(GetParam());
    submitall(f);
    const Reply whole = f.call("POST", "/api/match?slack=50&limit=1000&format=csv", kMine);
    const Reply page = f.call("POST", "/api/match?slack=50&limit=2&offset=3&format=csv", kMine);
    std::vector<std::string> wholerows, pagerows;
    // Cuts both texts into rows at their line ends; the header row becomes element 0 of each.
    for (auto [text, rows] : {std::pair{&whole.body, &wholerows}, std::pair{&page.body, &pagerows}})
        for (std::size_t at = 0, end; (end = text->find('\n', at)) != std::string::npos; at = end + 1)
            rows->push_back(text->substr(at, end - at));
    // The header and five matches are the least that the next check needs, which reads up to
    // element 5.
    ASSERT_GE(wholerows.size(), 6u);
    // An offset of 3 skips elements 1 to 3, so the page is the header with elements 4 and 5.
    EXPECT_EQ(pagerows, (std::vector<std::string>{wholerows[0], wholerows[4], wholerows[5]}));

    const Reply json = f.call("POST", "/api/match?slack=50&limit=2&offset=3", kMine);
    // The total counts all matches and not the two on the page; the 1 taken off is the header row.
    EXPECT_EQ(jsonfield(json.body, "total"), std::to_string(wholerows.size() - 1));
    EXPECT_TRUE(has(json.body, "\"offset\": 3, \"limit\": 2, \"candidates_left_out\": 0, \"left_out_by_code\": []"))
        << json.body;
    EXPECT_TRUE(has(json.body, "\"submission\": \"")) << json.body;
    std::size_t matches = 0;
    // Entries of left_out_by_code would begin the same way, but that list was just checked to be
    // empty, so only matches are counted.
    for (std::size_t at = 0; (at = json.body.find("{\"code\": ", at)) != std::string::npos; ++at) ++matches;
    EXPECT_EQ(matches, 2u) << json.body;

    // A page past the end is an empty list with status 200, not an error.
    const Reply beyond = f.call("POST", "/api/match?offset=1000", kMine);
    EXPECT_EQ(beyond.status, 200);
    EXPECT_TRUE(has(beyond.body, "\"matches\": []")) << beyond.body;
}

TEST_P(CollectionMatch, CapsTheCandidatesOfEachCodeAndSaysHowManyWereLeftOut) {
    service::Limits limits;
    // Each of the three submissions has one B260 line, so a cap of 1 keeps one candidate and
    // leaves out two.
    limits.candidatespercode = 1;
    ApiFixture f(GetParam(), limits);
    submitall(f);
    const Reply reply = f.call("POST", "/api/match", tafel("Me", {"B260 1700 1900 BAKER"}));
    EXPECT_EQ(jsonfield(reply.body, "total"), "1");
    EXPECT_TRUE(has(reply.body, "\"candidates_left_out\": 2, \"left_out_by_code\": [{\"code\": \"B260\", \"left_out\": 2}]"))
        << reply.body;
    // In CSV the number left out has no place in the rows and goes into the second header, after
    // the total.
    EXPECT_TRUE(has(f.call("POST", "/api/match?format=csv", tafel("Me", {"B260 1700 1900 BAKER"})).headers[1].second,
                    "2"));
}

TEST_P(CollectionMatch, AStoredSubmissionIsMatchedAgainstAllOthers) {
    ApiFixture f(GetParam());
    const std::vector<std::string> ids = submitall(f);
    // Posted before the same text is stored; afterwards the post would find the stored copy as
    // well.
    const Reply posted = f.call("POST", "/api/match?slack=5&format=csv", kMine);
    const std::string mine = f.submit(kMine).first;
    const Reply stored = f.call("GET", "/api/submissions/" + mine + "/matches?slack=5&format=csv");
    EXPECT_EQ(stored.status, 200);
    std::string expected = posted.body;
    // The commas on both sides make sure that a whole field is replaced. With the id in place of
    // the word, the two answers must be equal.
    for (std::size_t at; (at = expected.find(",request,")) != std::string::npos;) expected.replace(at, 9, "," + mine + ",");
    EXPECT_EQ(stored.body, expected);  // and not matched with itself
    EXPECT_EQ(f.call("GET", "/api/submissions/nosuchid/matches").status, 404);
}

TEST_P(CollectionMatch, RefusesWhatItCannotMatch) {
    ApiFixture f(GetParam());
    // 1001 is just over the highest slack and limit, and 0 just under the lowest limit; a limit of
    // 1000 is accepted in the paging test.
    for (const std::string query : {"slack=x", "slack=1001", "undated=yes", "limit=0", "limit=1001", "offset=-1",
                                    "format=xml"}) {
        const Reply reply = f.call("POST", "/api/match?" + query, kMine);
        EXPECT_EQ(reply.status, 400) << query;
        EXPECT_TRUE(has(reply.body, "{\"error\": \"?")) << reply.body;
    }
    // A name without any line is a request in good form with nothing to match, and so gets 422
    // instead of 400.
    EXPECT_EQ(f.call("POST", "/api/match", "N Me\n").status, 422);
}

TEST_P(CollectionMatch, SearchesTheStoredLines) {
    ApiFixture f(GetParam());
    const std::vector<std::string> ids = submitall(f);
    struct Case {
        std::string query;
        std::string total;
    };
    // Surnames match whole and in any case, places in part: virginia finds Monongalia, Virginia
    // too. A surname given as soundex is turned into its code. Cy's B260 from 1802 still counts
    // for to=1802, while a line without years is left out once a year is asked for. The empty
    // query finds all 3 + 4 + 3 lines.
    const Case cases[] = {
        {"surname=ashcraft", "3"},         {"soundex=A261", "5"},      {"soundex=Ashcroft", "5"},
        {"place=virginia", "2"},           {"place=KENT", "3"},        {"soundex=B260&from=1795&to=1802", "2"},
        {"surname=ashcraft&to=1730", "1"}, {"surname=nobody", "0"},    {"", "10"},
    };
    for (const Case& c : cases) {
        const Reply reply = f.call("GET", "/api/lines?" + c.query);
        EXPECT_EQ(reply.status, 200) << c.query;
        EXPECT_EQ(jsonfield(reply.body, "total"), c.total) << c.query << ": " << reply.body;
    }
    const Reply first = f.call("GET", "/api/lines?place=kent&limit=1");
    // The line number counts from the top of the submitted text, header included: the first data
    // line is 9, so Ann's second is 10.
    EXPECT_TRUE(has(first.body, "{\"submission\": \"" + ids[0] + "\", \"name\": \"Ann\", \"line\": 10, \"text\": \"B260 "
                                "1790 1830 BAKER\\\\Kent\", \"code\": \"B260\", \"surname\": \"BAKER\", \"earliest\": "
                                "1790, \"latest\": 1830, \"earliest_place\": \"Kent\", \"latest_place\": \"\"}"))
        << first.body;
    // The offset passes over Bob's two ASHCRAFT lines to Cy's. Fields that hold a comma, here a
    // place and the text, must come in quotes.
    const Reply csv = f.call("GET", "/api/lines?surname=ashcraft&format=csv&limit=1&offset=2");
    EXPECT_EQ(csv.body, "submission,name,line,code,surname,earliest,latest,earliest_place,latest_place,text\n" +
                            ids[2] + ",Cy,9,A261,ASHCRAFT,1710,1765,\"Monongalia, Virginia\",Ohio,\"A261 1710 1765 "
                                     "ASHCRAFT\\Monongalia, Virginia/Ohio\"\n");
    EXPECT_EQ(f.call("GET", "/api/lines?from=17x0").status, 400);
}

TTAFEL_ON_EACH_BACKEND(CollectionMatch);

}  // namespace
}  // namespace ttafel::service
