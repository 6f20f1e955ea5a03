#pragma once
// Reads Tiny Tafels written by any program: the published format and the
// variants met in circulated files. Bytes go in by the chunk, so memory stays
// bounded whatever the input; data lines come out one by one, and what breaks
// the format is kept as findings.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "matching/text_decoding.h"

namespace ttafel::matching {

// A line longer than this is no line of a Tiny Tafel: the file is refused.
inline constexpr std::size_t kLongestLine = 4096;
// Findings kept per file; the rest are only counted.
inline constexpr std::size_t kMostFindings = 100;

// Note: how the file was read. Warning: a variant that breaks the published
// format but is read. Error: text that cannot be read as the format says.
enum class Severity { Note, Warning, Error };

std::string_view severityname(Severity severity);

struct Finding {
    int line = 0;  // 0: the file as a whole
    Severity severity = Severity::Note;
    std::string message;
};

// What decides whether a data line can match: its code and its years.
struct LineKey {
    std::string_view code;  // the Soundex code as written, its letter in capitals
    int earliest = 0;       // birth year of the earliest ancestor; 0 unknown
    int latest = 0;         // birth year of the latest descendant; 0 unknown

    bool dated() const { return earliest > 0 || latest > 0; }
    // The years the line covers, which another line's years meet: one year
    // when only one is known; 0 when neither is.
    int firstyear() const { return std::min(earliest > 0 ? earliest : latest, latest > 0 ? latest : earliest); }
    int lastyear() const { return std::max(earliest > 0 ? earliest : latest, latest > 0 ? latest : earliest); }
};

// One data line: a line of research on one surname. Texts are in UTF-8.
struct DataLine {
    int line = 0;
    std::string text;     // the whole line, trailing blanks dropped
    std::string code;     // the Soundex code as written, its letter in capitals
    int earliest = 0;     // as in LineKey
    int latest = 0;
    int earlylevel = 0;   // interest levels 0-3 at the two ends
    int latelevel = 0;
    std::string surname;
    std::string earlyplace;
    std::string lateplace;

    LineKey key() const { return {code, earliest, latest}; }
    bool dated() const { return key().dated(); }
};

struct TafelSummary {
    bool refused = false;     // not a Tiny Tafel at all; reading stopped
    int datalines = 0;        // data lines read and usable for matching
    int errors = 0, warnings = 0, notes = 0;
    std::size_t unshown = 0;  // findings beyond kMostFindings
    std::vector<Finding> findings;
    std::string name;         // the text of the first N line
    Charset charset = Charset::Ascii;

    bool usable() const { return !refused && datalines > 0; }
};

// Which data lines a reader's caller wants, by their code and years: those
// for which the object's wants(key) is true. The others are counted but
// neither read further nor given, and their surnames and places have no
// findings. Asked of every data line, so a plain call, not a std::function.
class LineFilter {
public:
    LineFilter() = default;  // every line
    template <class Wanter>
    explicit LineFilter(const Wanter& wanter)
        : wanter_(&wanter),
          wants_([](const void* w, const LineKey& key) { return static_cast<const Wanter*>(w)->wants(key); }) {}
    bool wants(const LineKey& key) const { return !wants_ || wants_(wanter_, key); }

private:
    const void* wanter_ = nullptr;
    bool (*wants_)(const void* wanter, const LineKey& key) = nullptr;
};

class TafelReader {
public:
    using DataSink = std::function<void(DataLine&&)>;
    // Whether what breaks the format is kept as findings, or only why a file
    // is refused: for a caller that shows no findings, as matching.
    enum class Findings { Kept, OnlyRefusal };
    explicit TafelReader(DataSink sink, LineFilter wanted = {}, Findings findings = Findings::Kept);
    // Header lines (N, A, T, ..., W; not Z) as they are read: the type in
    // capitals and the text after it in UTF-8, for a caller that keeps them.
    using HeaderSink = std::function<void(char type, std::string&& text)>;
    void onheader(HeaderSink sink) { headersink_ = std::move(sink); }

    // The next bytes of the file. Once refused() nothing more is read.
    void feed(std::string_view bytes);
    // The end of the file: the last line and the checks of the whole file.
    void finish();

    bool refused() const { return summary_.refused; }
    const TafelSummary& summary() const { return summary_; }

private:
    enum class Section { Header, Data, Closed };
    enum class LineEnd { None, CrLf, Lf, Cr };

    void endline(LineEnd end);
    void readline(std::string_view raw);
    void readheader(std::string_view raw);
    void readunusual(std::string_view raw);  // control bytes and the charset of a line not known to be plain
    void readdata(std::string_view raw);
    void readfields(std::string_view raw, const LineKey& key);  // all of a data line the caller wants
    int readyear(std::string_view raw, std::size_t column);
    int readotheryear(std::string_view raw, std::size_t column);  // blank, unknown or broken
    int readflag(std::string_view raw, std::size_t column);
    void find(int line, Severity severity, std::string message);
    void refuse(int line, std::string message);
    void decode(std::string_view raw, std::string& out) const;
    std::string decode(std::string_view raw) const;

    DataSink sink_;
    HeaderSink headersink_;
    LineFilter wanted_;
    bool findings_;                // Findings::Kept
    TafelSummary summary_;
    DataLine record_;              // the data line being read
    std::string pending_;          // bytes of a line that began in an earlier piece
    std::string_view text_;        // the line being ended: in pending_ or in the piece fed
    bool plain_ = false;           // text_ is known to hold no control byte nor byte above 127
    bool crseen_ = false;          // a CR ended the last byte: CR LF or CR alone
    bool leadingcr_ = false;       // past the place of a leading CR
    bool nonblank_ = false;        // any line with text
    bool endmark_ = false;         // a Ctrl+Z was read: the rest is ignored
    bool afterend_ = false;        // text followed the end-of-file mark
    int line_ = 0;                 // lines completed
    LineEnd lineends_ = LineEnd::None;
    bool mixedends_ = false;
    bool charsetknown_ = false;
    Section section_ = Section::Header;
    bool recognised_ = false;      // any header or data line at all
    bool seenN_ = false, seenT_ = false;
    int zline_ = 0;
    std::optional<long> zcount_;
    int datalinesafterz_ = 0;      // every data line after the Z line, usable or not
};

}  // namespace ttafel::matching
