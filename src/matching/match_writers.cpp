#include "matching/match_writers.h"

#include <string>
#include <vector>

#include "platform/prefetch.h"
#include "platform/text_forms.h"

namespace ttafel::matching {

namespace {

struct FormatName {
    std::string_view name;
    MatchFormat format;
};
constexpr FormatName kFormats[] = {{"text", MatchFormat::Text}, {"csv", MatchFormat::Csv}, {"json", MatchFormat::Json}};

// How each kind of source is named in the output.
struct SourceNames {
    std::string_view noun;    // "file": "in 3 files read"
    std::string_view column;  // of the CSV
    std::string_view key;     // of the JSON object of their line
};
constexpr SourceNames kFileNames{"file", "their_file", "file"};
constexpr SourceNames kSubmissionNames{"submission", "their_submission", "submission"};

const SourceNames& sourcenames(SourceKind kind) {
    return kind == SourceKind::File ? kFileNames : kSubmissionNames;
}

std::string counted(std::size_t n, std::string_view noun) {
    return std::to_string(n) + " " + std::string(noun) + (n == 1 ? "" : "s");
}

std::string reason(const MatchScore& s) {
    std::string text = s.samespelling ? "same spelling" : "same Soundex code";
    if (s.sharedplaces > 0) text += ", " + counted(static_cast<std::size_t>(s.sharedplaces), "place word") + " in common";
    return text;
}

// What many matches repeat, in the form the output gives it, made once: my
// file's name, each of my lines' code and text, and each source's name and
// N line.
struct RepeatedFields {
    std::string minewhere;
    std::vector<std::string> minecodes, minetexts;
    std::vector<std::string> wheres, names;
};

template <class Form>
RepeatedFields repeatedfields(const MatchList& list) {
    const auto form = [](std::string_view text) { return std::string((TextBuffer() << Form{text}).text()); };
    RepeatedFields fields{form(list.minewhere), {}, {}, {}, {}};
    for (const DataLine& mine : list.mine) {
        fields.minecodes.push_back(form(mine.code));
        fields.minetexts.push_back(form(mine.text));
    }
    for (const MatchSource& source : list.sources) {
        fields.wheres.push_back(form(source.where));
        fields.names.push_back(form(source.name));
    }
    return fields;
}

// Calls row(match) for each match, best first. That order jumps about the
// texts of theirs, kept in the order found: the text of the row a few ahead
// is asked for, so that it is at hand when its turn comes.
template <class Row>
void eachrow(const MatchList& list, Row row) {
    constexpr std::size_t kAhead = 8;
    for (std::size_t k = 0; k < list.rows.size(); ++k) {
        if (k + kAhead < list.rows.size()) platform::prefetch(list.rows[k + kAhead].theirtext.data());
        row(list.rows[k]);
    }
}

void writetext(const MatchList& list, TextBuffer& out) {
    const RepeatedFields shown = repeatedfields<Printable>(list);
    eachrow(list, [&](const MatchRow& m) {
        const DataLine& mine = list.mine[m.mine];
        const std::string& name = shown.names[m.source];
        out << mine.code << ' ' << Printable{mine.surname} << ": " << reason(m.score) << '\n'
            << "  mine:     " << shown.minetexts[m.mine] << "  (" << shown.minewhere << ':' << mine.line << ")\n"
            << "  theirs:   " << Printable{m.theirtext} << "  (" << shown.wheres[m.source] << ':' << m.theirline
            << ")\n"
            << "  write to: " << (name.empty() ? std::string_view("(no N line)") : name) << "\n\n";
    });
    const std::size_t total = list.rows.size() + list.unshown;
    if (list.unshown > 0) out << "the best " << list.rows.size() << " of ";
    out << total << (total == 1 ? " match" : " matches") << " in " << counted(list.sources.size(), sourcenames(list.kind).noun)
        << " read\n";
}

void writecsv(const MatchList& list, bool toterminal, TextBuffer& out) {
    // The columns that come from my line alone or from their source alone,
    // in CSV form and joined once for all the rows that repeat them.
    const auto joined = [](auto... fields) { return std::string((TextBuffer() << ... << fields).text()); };
    std::vector<std::string> minestarts, mineends, sourcestarts, sourceends;
    for (const DataLine& mine : list.mine) {
        minestarts.push_back(joined(CsvField{mine.code, toterminal}, ','));
        mineends.push_back(joined(',', CsvField{list.minewhere, toterminal}, ',', mine.line, ',',
                                  CsvField{mine.text, toterminal}, ','));
    }
    for (const MatchSource& source : list.sources) {
        sourcestarts.push_back(joined(CsvField{source.where, toterminal}, ','));
        sourceends.push_back(joined(',', CsvField{source.name, toterminal}, '\n'));
    }
    out << "code,same_spelling,shared_place_words,interest,my_file,my_line,mine,"
        << sourcenames(list.kind).column << ",their_line,theirs,their_name\n";
    eachrow(list, [&](const MatchRow& m) {
        out << minestarts[m.mine] << (m.score.samespelling ? "yes," : "no,") << m.score.sharedplaces << ','
            << m.score.interest << mineends[m.mine] << sourcestarts[m.source] << m.theirline << ','
            << CsvField{m.theirtext, toterminal} << sourceends[m.source];
    });
}

void writejson(const MatchList& list, TextBuffer& out) {
    const RepeatedFields shown = repeatedfields<JsonString>(list);
    const std::string_view key = sourcenames(list.kind).key;
    out << '[';
    const char* separator = "\n";
    eachrow(list, [&](const MatchRow& m) {
        const DataLine& mine = list.mine[m.mine];
        out << separator << "  {\"code\": " << shown.minecodes[m.mine]
            << ", \"same_spelling\": " << (m.score.samespelling ? "true" : "false")
            << ", \"shared_place_words\": " << m.score.sharedplaces << ", \"interest\": " << m.score.interest
            << ",\n   \"mine\": {\"file\": " << shown.minewhere << ", \"line\": " << mine.line
            << ", \"text\": " << shown.minetexts[m.mine] << "},\n   \"theirs\": {\"" << key
            << "\": " << shown.wheres[m.source] << ", \"line\": " << m.theirline
            << ", \"text\": " << JsonString{m.theirtext} << ", \"name\": " << shown.names[m.source] << "}}";
        separator = ",\n";
    });
    out << (list.rows.empty() ? "]\n" : "\n]\n");
}

}  // namespace

std::optional<MatchFormat> matchformat(std::string_view name) {
    for (const FormatName& f : kFormats)
        if (f.name == name) return f.format;
    return std::nullopt;
}

void writematches(const MatchList& list, MatchFormat format, std::ostream& out, bool toterminal) {
    TextBuffer buffer(out);
    switch (format) {
        case MatchFormat::Text: writetext(list, buffer); break;
        case MatchFormat::Csv: writecsv(list, toterminal, buffer); break;
        case MatchFormat::Json: writejson(list, buffer); break;
    }
    buffer.flush();
}

}  // namespace ttafel::matching
