#pragma once
// The parts every page is made of: the frame around a page's content, and
// the tables of lines, matches and findings several pages show.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "collection/store.h"
#include "matching/tafel_reader.h"
#include "service/api.h"
#include "service/ranked_matches.h"
#include "platform/text_forms.h"

namespace ttafel::web {

// Whether a page may be kept by the browser or a proxy: a private page
// (it holds a token, or is the answer to a form) never is.
enum class Privacy { Public, Private };

// The whole page: the frame, with `content` inside its main element, and
// the headers every page carries.
service::Reply page(int status, std::string_view title, std::string_view content, Privacy privacy);

// The headers of every answer: what the browser may load and send.
void safetyheaders(service::Reply& reply);

// "2027-01-03 06:12 UTC"
std::string datetime(collection::Timestamp seconds);
// The year of the time, in UTC.
int yearof(collection::Timestamp seconds);

// A year of a line as public pages show it: "1793*" with its interest flag,
// "living" when it lies in the last 100 years before `thisyear`, "" when the
// line has none.
std::string shownyear(int year, int level, int thisyear);
// A data line's text with each year in the last 100 years as "living".
std::string shownlinetext(std::string_view text, int thisyear);

// The legend of the interest flags under a table of years.
void writeinterestlegend(TextBuffer& out);

struct LineRow {
    std::string_view id;    // the submission's; empty: not linked
    std::string_view name;  // the submitter's N line
    const matching::DataLine& line;
};
// A table of lines: surname, code, years, places, and the submitter when
// the rows name one.
void writelinetable(TextBuffer& out, std::span<const LineRow> rows, int thisyear, bool withsubmitter);

// A table of matches in the columns and the order of `ttafel match`; what
// the store failed at, when it could not give their lines.
std::optional<collection::StoreError> writematchtable(TextBuffer& out, const service::RankedMatches& matches,
                                                     std::size_t first, std::size_t count, int thisyear);

// My text line by line, each line's findings beside it, and before it the
// findings, errors first, in plain words.
void writefindings(TextBuffer& out, std::string_view bytes, const matching::TafelSummary& summary);

}  // namespace ttafel::web
