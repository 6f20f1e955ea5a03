#include "gedcom/import.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <iterator>
#include <optional>
#include <streambuf>
#include <unordered_set>
#include <utility>

#include "database/record_layouts.h"
#include "gedcom/lines.h"
#include "gedcom/read_ahead.h"
#include "gedcom/record_reader.h"

namespace ttafel::gedcom {

namespace {

namespace layout = database::layout;

// Gives back the memory of what the import no longer needs, so that what it
// makes next takes that room rather than more.
template <class Held>
void release(Held& held) {
    held = Held();
}

// A FAMS or FAMC line of an INDI record.
struct FamilyLine {
    int individual = 0;
    int family = 0;  // the number of the cross-reference it names among the families'
};

// A spouse or child line of a FAM record.
struct FamilyLink {
    using Role = FamilyMember::Role;
    Role role;
    int family;  // index in the order of the FAM records
    int line;
    int pointer;  // the number of the cross-reference it names among the individuals'
};

// What the import keeps of one FAM record: its spouses, its children and its
// marriage record (0 none).
struct Family {
    int husband = 0, wife = 0, marriage = 0;
    std::vector<int> children;
};

// Records by cross-reference: a hash table of entries whose
// cross-references' bytes stand one after the other in one string, which
// holds a record in a fraction of the memory a table of strings would. Each
// cross-reference met, a record's own or one a pointer names before its
// record may have come, has a number, so that what names it keeps that
// number instead of its text.
class XrefIndex {
public:
    // A record whose cross-reference an earlier record has already.
    struct Repeat {
        int line = 0;
        std::string xref;
    };

    // Records are added in the order of their numbers; of each
    // cross-reference the first is kept.
    void add(std::string_view xref, int record, int line) {
        const std::uint32_t hash = hashof(xref);
        const int n = numberof(xref, hash);
        if (n < 0) {
            insert(xref, hash, record);
        } else if (entries_[static_cast<std::size_t>(n)].record < 0) {
            entries_[static_cast<std::size_t>(n)].record = record;
        } else {
            repeats_.push_back({line, std::string(xref)});
        }
    }
    // The number of the cross-reference, given it when it has none yet.
    int number(std::string_view xref) {
        const std::uint32_t hash = hashof(xref);
        const int n = numberof(xref, hash);
        return n >= 0 ? n : insert(xref, hash, -1);
    }
    // The record with the cross-reference numbered `n`, or -1.
    int recordof(int n) const { return entries_[static_cast<std::size_t>(n)].record; }
    std::string_view xrefof(int n) const { return xrefof(entries_[static_cast<std::size_t>(n)]); }
    // The records whose cross-reference was taken, in the order they were added.
    const std::vector<Repeat>& repeats() const { return repeats_; }
    // The record with the cross-reference, or -1.
    int find(std::string_view xref) const {
        const int n = numberof(xref, hashof(xref));
        return n < 0 ? -1 : recordof(n);
    }

private:
    // The hash is kept with the entry, so that the entries of other
    // cross-references are mostly passed over without a look at their bytes.
    struct Entry {
        std::uint32_t at, size;  // of the cross-reference in bytes_
        std::uint32_t hash;
        int record;  // -1 while no record has the cross-reference
    };
    static std::uint32_t hashof(std::string_view xref) {
        return static_cast<std::uint32_t>(std::hash<std::string_view>{}(xref));
    }
    std::string_view xrefof(const Entry& e) const { return std::string_view(bytes_).substr(e.at, e.size); }
    // The cross-reference's number, or -1.
    int numberof(std::string_view xref, std::uint32_t hash) const {
        if (slots_.empty()) return -1;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const std::uint32_t slot = slots_[i];
            if (slot == 0) return -1;
            const Entry& e = entries_[slot - 1];
            if (e.hash == hash && xrefof(e) == xref) return static_cast<int>(slot - 1);
        }
    }
    // Gives the cross-reference the next number.
    int insert(std::string_view xref, std::uint32_t hash, int record) {
        entries_.push_back({static_cast<std::uint32_t>(bytes_.size()), static_cast<std::uint32_t>(xref.size()), hash, record});
        bytes_ += xref;
        if (entries_.size() * 2 > slots_.size()) {
            slots_.assign(std::max<std::size_t>(64, slots_.size() * 2), 0);
            for (std::uint32_t n = 1; n <= entries_.size(); ++n) place(n);
        } else {
            place(static_cast<std::uint32_t>(entries_.size()));
        }
        return static_cast<int>(entries_.size()) - 1;
    }
    // Puts entry number `n` (from 1) into the first free slot of its chain.
    void place(std::uint32_t n) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = entries_[n - 1].hash & mask;
        while (slots_[i] != 0) i = (i + 1) & mask;
        slots_[i] = n;
    }

    std::vector<Entry> entries_;
    std::string bytes_;
    std::vector<std::uint32_t> slots_;  // entry numbers from 1; 0 free. A power of two, at most half full
    std::vector<Repeat> repeats_;
};

// The texts of individuals that wait for the charset, their bytes one after
// the other in one string: a file holds many.
class WaitingTexts {
public:
    void add(int individual, const PersonTexts& t) {
        Entry e{individual, static_cast<std::uint32_t>(spans_.size()), 0, static_cast<std::uint32_t>(t.places.size())};
        int bit = 1;
        for (const auto& v : {t.name, t.surn, t.spfx, t.givn}) {
            if (v) {
                e.present |= bit;
                keep(*v);
            }
            bit <<= 1;
        }
        for (std::string_view place : t.places) keep(place);
        entries_.push_back(e);
    }
    // Calls f(individual, texts) for each, in the order they were added.
    template <class F>
    void each(F f) const {
        PersonTexts t;
        for (const Entry& e : entries_) {
            t.clear();
            std::uint32_t span = e.firstspan;
            int bit = 1;
            for (auto* v : {&t.name, &t.surn, &t.spfx, &t.givn}) {
                if (e.present & bit) *v = viewof(spans_[span++]);
                bit <<= 1;
            }
            for (std::uint32_t p = 0; p < e.places; ++p) t.places.push_back(viewof(spans_[span++]));
            f(e.individual, t);
        }
    }

private:
    struct Span {
        std::uint32_t at, size;
    };
    struct Entry {
        int individual;
        std::uint32_t firstspan;
        int present;  // bits for name, surn, spfx, givn
        std::uint32_t places;
    };
    void keep(std::string_view v) {
        spans_.push_back({static_cast<std::uint32_t>(bytes_.size()), static_cast<std::uint32_t>(v.size())});
        bytes_ += v;
    }
    std::string_view viewof(Span s) const { return std::string_view(bytes_).substr(s.at, s.size); }

    std::string bytes_;
    std::vector<Span> spans_;
    std::vector<Entry> entries_;
};

// A database stamp of the file's own, so that files of two imports are never
// taken for one database: six letters and digits from a hash of every byte.
class FileStamp {
public:
    void add(std::string_view bytes) {
        for (char c : bytes) {
            hash_ ^= static_cast<std::uint8_t>(c);
            hash_ *= 1099511628211ull;
        }
    }
    decltype(DatabaseModel::stamp) stamp() const {
        constexpr std::string_view kSymbols = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        std::uint64_t hash = hash_;
        decltype(DatabaseModel::stamp) stamp{};
        for (auto& b : stamp) {
            b = static_cast<std::uint8_t>(kSymbols[hash % kSymbols.size()]);
            hash /= kSymbols.size();
        }
        return stamp;
    }

private:
    std::uint64_t hash_ = 14695981039346656037ull;
};

class Importer {
public:
    Importer(const ImportOptions& options, ImportResult& result, DatabaseModel& model)
        : options_(options), result_(result), model_(model) {}

    // `size`: the file's bytes, when known.
    bool run(std::istream& in, std::optional<std::size_t> size);

private:
    void report(int line, std::string_view text) { result_.messages.push_back(linereport(line, text)); }
    bool fail(std::string error) {
        result_.error = std::move(error);
        return false;
    }

    GedcomReading readrecords(GedcomReader& reader, std::optional<std::size_t> size);
    void readheader(const std::vector<GedcomLine>& header, const GedcomReader& reader);
    void addindividual(const ReadRecord& record, int n);
    bool finishreading(const GedcomReading& reading, Encoding encoding);
    void readfamilies();
    void choosemarriages();
    int individualnamed(int line, int pointer);
    bool makeworkfiles();
    bool relatives(const RelativeChoice& choice, RelList& out);

    const ImportOptions& options_;
    ImportResult& result_;
    DatabaseModel& model_;
    Charset charset_ = Charset::Utf8;
    bool charsetknown_ = false;                          // from the options or beyond doubt from the header
    CharsetClaim claim_;                                 // what the header says of it
    std::vector<std::string> charsetwarnings_;
    TextBytes textbytes_;                                // what the bytes of every value say of it
    int individuals_ = 0;                                // INDI records of the file
    WaitingTexts waiting_;                               // texts read before the charset is known
    std::vector<std::string> recordreports_;             // reports of the individuals' lines
    XrefIndex indivbyxref_;                              // individual numbers
    XrefIndex familybyxref_;                             // indices in families_
    // The lines below grow a block at a time, never copied whole into more room.
    std::deque<FamilyLine> spouselines_;                 // FAMS lines, in the order of the file
    std::deque<FamilyLine> childlines_;                  // FAMC lines
    int familyrecords_ = 0;                              // FAM records of the file
    std::deque<FamilyLink> familylinks_;                 // in the order of the file
    std::vector<Family> families_;                       // in the order of the FAM records
};

// The file is read once, record by record. The texts of an individual are
// converted as they are met when they read the same in every charset (or the
// charset is known from the start); the others wait for the end of the file,
// whose bytes decide the charset.
GedcomReading Importer::readrecords(GedcomReader& reader, std::optional<std::size_t> size) {
    // Room for as many as a file of its size holds, seldom moved: a record of
    // an individual with a name and a birth takes 64 bytes or more.
    constexpr std::size_t kLeastIndividualBytes = 64;
    if (size) model_.individuals.reserve(std::min<std::size_t>(kMaxIndividuals, *size / kLeastIndividualBytes));
    std::vector<GedcomLine> header;
    if (reader.nextrecord(header)) {
        readheader(header, reader);
        if (!isascii(reader.recordtexts()))
            for (const GedcomLine& line : header) textbytes_.add(line.value, line.number);
    }
    ReadAhead records(reader, options_.stoponmalformed, charsetknown_ ? std::optional(charset_) : std::nullopt, size,
                      options_.threads);
    while (ReadRecord* record = records.next()) {
        textbytes_.add(record->textbytes);
        if (record->kind == ReadRecord::Kind::Individual) {
            if (++individuals_ > kMaxIndividuals) continue;  // only counted, to tell how many
            if (!record->xref.empty()) indivbyxref_.add(record->xref, individuals_, record->line);
            addindividual(*record, individuals_);
            if (options_.progress && individuals_ % 4096 == 0) options_.progress(individuals_);
        } else if (record->kind == ReadRecord::Kind::Family) {
            const int f = familyrecords_++;
            if (!record->xref.empty()) familybyxref_.add(record->xref, f, record->line);
            for (const FamilyMember& m : record->members)
                familylinks_.push_back({m.role, f, m.line, indivbyxref_.number(m.pointer)});
        }
    }
    GedcomReading reading = records.finish();
    if (options_.progress) options_.progress(individuals_);
    return reading;
}

// Individual number `n`, as its record was read.
void Importer::addindividual(const ReadRecord& record, int n) {
    for (std::string_view pointer : record.spouses) spouselines_.push_back({n, familybyxref_.number(pointer)});
    for (std::string_view pointer : record.parents) childlines_.push_back({n, familybyxref_.number(pointer)});
    recordreports_.insert(recordreports_.end(), std::make_move_iterator(record.reports.begin()),
                          std::make_move_iterator(record.reports.end()));
    result_.summary.lostcharacters += record.lostcharacters;
    if (record.textswait) waiting_.add(n, *record.texts);
    // Texts made to their size, as a string assigned into would not be.
    model_.individuals.push_back({.surname = std::string(record.surname),
                                  .given = std::string(record.given),
                                  .sex = record.sex,
                                  .year = record.year,
                                  .intflags = record.intflags,
                                  .birthplace = std::string(record.birthplace)});
}

void Importer::readheader(const std::vector<GedcomLine>& header, const GedcomReader& reader) {
    claim_ = readcharsetclaim(header, reader, charsetwarnings_);
    if (options_.charset || claim_.certain) {
        charset_ = options_.charset ? *options_.charset : *claim_.charset;
        charsetknown_ = true;
    }
}

// What the reading met: the charset, the malformed lines, the end of the file
// and the number of individuals, each told or a reason to stop.
bool Importer::finishreading(const GedcomReading& reading, Encoding encoding) {
    if (!reading.fatal.empty()) return fail(reading.fatal);
    charset_ = options_.charset ? *options_.charset : choosecharset(claim_, textbytes_, charsetwarnings_);
    result_.summary.charset = charset_;
    result_.summary.encoding = encoding;
    for (const auto& w : charsetwarnings_) result_.messages.push_back("warning: " + w);
    for (const auto& p : reading.joined) report(p.line, p.text);
    for (const auto& p : reading.skipped)
        report(p.line, "malformed line (" + p.text + ")" + (reading.stopped ? "" : ", skipped"));
    result_.summary.joinedlines = static_cast<int>(reading.joined.size());
    result_.summary.skippedlines = reading.skippedlines;
    if (reading.stopped) {
        return fail("import stopped at the malformed line " + std::to_string(reading.skipped.back().line) +
                    "; nothing was written");
    }
    if (!reading.complete) {
        std::string text = "the file has no \"0 TRLR\" line at its end and may be cut short";
        if (options_.stoponmalformed) return fail(text + "; nothing was written");
        result_.messages.push_back("warning: " + text);
    }
    if (individuals_ > kMaxIndividuals) {
        return fail("the file holds " + std::to_string(individuals_) + " individuals; a database holds at most " +
                    std::to_string(kMaxIndividuals) + ", so nothing was written");
    }
    waiting_.each([&](int n, const PersonTexts& texts) {
        settexts(texts, charset_, result_.summary.lostcharacters, model_.individuals[static_cast<std::size_t>(n - 1)]);
    });
    release(waiting_);
    for (const auto& r : indivbyxref_.repeats())
        report(r.line, "a second individual @" + r.xref + "@; links to it go to the first");
    // In the order met before: the records' own reports after the duplicates.
    for (const auto& r : familybyxref_.repeats())
        report(r.line, "a second family @" + r.xref + "@; links to it go to the first");
    result_.messages.insert(result_.messages.end(), std::make_move_iterator(recordreports_.begin()),
                            std::make_move_iterator(recordreports_.end()));
    release(recordreports_);
    return true;
}

int Importer::individualnamed(int line, int pointer) {
    if (int n = indivbyxref_.recordof(pointer); n > 0) return n;
    if (const std::string_view xref = indivbyxref_.xrefof(pointer); xref != "VOID")
        report(line, "pointer @" + std::string(xref) + "@ names no individual of the file; ignored");
    return 0;
}

void Importer::readfamilies() {
    families_.resize(static_cast<std::size_t>(familyrecords_));
    for (const FamilyLink& l : familylinks_) {
        using Role = FamilyLink::Role;
        Family& family = families_[static_cast<std::size_t>(l.family)];
        if (l.role == Role::Husband && family.husband == 0) family.husband = individualnamed(l.line, l.pointer);
        if (l.role == Role::Wife && family.wife == 0) family.wife = individualnamed(l.line, l.pointer);
        if (l.role == Role::Child) {
            int child = individualnamed(l.line, l.pointer);
            if (child > 0) family.children.push_back(child);
        }
    }
    for (Family& family : families_) {
        if (family.husband > 0 && family.wife > 0 && family.husband != family.wife) {
            model_.marriages.push_back({family.husband, family.wife});
            family.marriage = static_cast<int>(model_.marriages.size());
        }
    }
    // A child named only by the individual's own FAMC line still belongs to that family.
    for (const FamilyLine& l : childlines_) {
        const int f = familybyxref_.recordof(l.family);
        if (f < 0) continue;
        auto& children = families_[static_cast<std::size_t>(f)].children;
        if (std::find(children.begin(), children.end(), l.individual) == children.end())
            children.push_back(l.individual);
    }
    result_.summary.families = familyrecords_;
    result_.summary.marriages = static_cast<int>(model_.marriages.size());
    release(familylinks_);
    release(childlines_);
}

// An individual's marriage record is that of the first family of their FAMS
// lines that has two spouses, else that of the first family with two spouses
// that names them as one.
void Importer::choosemarriages() {
    for (const FamilyLine& l : spouselines_) {
        Individual& indiv = model_.individuals[static_cast<std::size_t>(l.individual - 1)];
        if (indiv.marriage > 0) continue;  // an earlier FAMS line gave it
        const int f = familybyxref_.recordof(l.family);
        if (f < 0) continue;
        const Family& family = families_[static_cast<std::size_t>(f)];
        if (family.marriage > 0 && (family.husband == l.individual || family.wife == l.individual))
            indiv.marriage = family.marriage;
    }
    for (const Family& family : families_) {
        if (family.marriage == 0) continue;
        for (int spouse : {family.husband, family.wife}) {
            Individual& indiv = model_.individuals[spouse - 1];
            if (indiv.marriage == 0) indiv.marriage = family.marriage;
        }
    }
    release(spouselines_);
}

// The chosen person first, then their parents, grandparents and so on
// generation by generation (or children, grandchildren); each once.
bool Importer::relatives(const RelativeChoice& choice, RelList& out) {
    std::string xref = choice.xref;
    if (xref.size() >= 2 && xref.front() == '@' && xref.back() == '@') xref = xref.substr(1, xref.size() - 2);
    const int chosen = indivbyxref_.find(xref);
    if (chosen < 0) return fail("the file has no individual @" + xref + "@");

    std::vector<std::vector<int>> next(model_.individuals.size() + 1);
    for (const Family& family : families_) {
        for (int child : family.children) {
            for (int parent : {family.husband, family.wife}) {
                if (parent == 0) continue;
                if (choice.kind == RelativeChoice::Kind::Ancestors) {
                    next[child].push_back(parent);
                } else {
                    next[parent].push_back(child);
                }
            }
        }
    }
    std::vector<bool> seen(model_.individuals.size() + 1, false);
    std::deque<int> queue{chosen};
    seen[static_cast<std::size_t>(chosen)] = true;
    while (!queue.empty()) {
        int n = queue.front();
        queue.pop_front();
        out.push_back(n);
        for (int m : next[n]) {
            if (!seen[m]) {
                seen[m] = true;
                queue.push_back(m);
            }
        }
    }
    return true;
}

bool Importer::makeworkfiles() {
    if (!options_.select.empty()) {
        std::vector<std::uint8_t> bytes(model_.individuals.size(), 0);
        for (const auto& choice : options_.select) {
            RelList chosen;
            if (!relatives(choice, chosen)) return false;
            for (int n : chosen) bytes[n - 1] = 1;
        }
        model_.selection = std::move(bytes);
    }
    if (!options_.lists.empty()) {
        std::vector<RelList> lists;
        for (const auto& choice : options_.lists) {
            if (!relatives(choice, lists.emplace_back())) return false;
        }
        model_.lists = std::move(lists);
    }
    return true;
}

bool Importer::run(std::istream& in, std::optional<std::size_t> size) {
    // The bytes are hashed as the stream is read: on the thread that cuts the
    // file into pieces once the reading is threaded.
    FileStamp stamp;
    GedcomReader reader(in, options_.stoponmalformed, [&](std::string_view bytes) { stamp.add(bytes); });
    const GedcomReading reading = readrecords(reader, size);
    if (!finishreading(reading, reader.encoding())) return false;
    // The stamp takes in what follows the TRLR line too.
    char rest[4096];
    while (in.read(rest, sizeof rest) || in.gcount() > 0)
        stamp.add(std::string_view(rest, static_cast<std::size_t>(in.gcount())));
    if (in.bad()) return fail(std::string(kUnreadable));
    readfamilies();
    choosemarriages();
    if (!makeworkfiles()) return false;
    release(families_);
    release(indivbyxref_);
    release(familybyxref_);

    model_.stamp = stamp.stamp();
    model_.marriedindex = options_.marriedindex;
    std::unordered_set<std::string_view> surnames;  // as the NAME file keeps them
    surnames.reserve(model_.individuals.size());
    for (const Individual& indiv : model_.individuals) {
        if (indiv.surname.empty()) ++result_.summary.nosurname;
        else surnames.insert(std::string_view(indiv.surname).substr(0, layout::name::kSurnameLength));
        if (indiv.year == 0) ++result_.summary.noyear;
    }
    result_.summary.individuals = individuals_;
    result_.summary.surnames = static_cast<int>(surnames.size());
    return true;
}

}  // namespace

bool parserelativechoice(std::string_view text, RelativeChoice& choice) {
    std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon + 1 == text.size()) return false;
    std::string_view kind = text.substr(0, colon);
    if (kind == "ancestors") {
        choice.kind = RelativeChoice::Kind::Ancestors;
    } else if (kind == "descendants") {
        choice.kind = RelativeChoice::Kind::Descendants;
    } else {
        return false;
    }
    choice.xref = text.substr(colon + 1);
    return true;
}

std::string relativechoiceusage(std::string_view option, std::string_view given) {
    return std::string(option) + " takes ancestors:XREF or descendants:XREF, not " + std::string(given);
}

namespace {

ImportResult importfrom(std::istream& in, std::optional<std::size_t> size, const ImportOptions& options,
                        DatabaseModel& model) {
    ImportResult result;
    DatabaseModel imported;
    Importer importer(options, result, imported);
    result.ok = importer.run(in, size);
    if (result.ok) model = std::move(imported);
    return result;
}

// The bytes left to read in the stream, when it can tell without reading them.
std::optional<std::size_t> sizeleft(std::istream& in) {
    std::streambuf* bytes = in.rdbuf();
    if (!bytes) return std::nullopt;
    const auto here = bytes->pubseekoff(0, std::ios::cur, std::ios::in);
    if (here == std::streampos(-1)) return std::nullopt;
    const auto end = bytes->pubseekoff(0, std::ios::end, std::ios::in);
    bytes->pubseekpos(here, std::ios::in);
    if (end == std::streampos(-1) || end < here) return std::nullopt;
    return static_cast<std::size_t>(end - here);
}

}  // namespace

ImportResult importgedcom(std::istream& in, const ImportOptions& options, DatabaseModel& model) {
    return importfrom(in, sizeleft(in), options, model);
}

ImportResult importgedcom(std::string_view file, const ImportOptions& options, DatabaseModel& model) {
    // The bytes are read where they are: the import only reads on, never
    // back or into them.
    struct ViewBuffer : std::streambuf {
        explicit ViewBuffer(std::string_view bytes) {
            char* start = const_cast<char*>(bytes.data());
            setg(start, start, start + bytes.size());
        }
    } buffer(file);
    std::istream in(&buffer);
    return importfrom(in, file.size(), options, model);
}

std::vector<std::string> summarylines(const ImportSummary& s) {
    auto line = [](std::string_view label, int n) { return std::string(label) + std::to_string(n); };
    std::vector<std::string> out = {
        "character set:        " + std::string(charsetname(s.charset, s.encoding)),
        line("individuals:          ", s.individuals),
        line("families:             ", s.families),
        line("marriage records:     ", s.marriages),
        line("surnames:             ", s.surnames),
        line("without a surname:    ", s.nosurname),
        line("without a birth year: ", s.noyear),
        line("skipped lines:        ", s.skippedlines),
    };
    if (s.joinedlines > 0) out.push_back(line("joined lines:         ", s.joinedlines));
    if (s.lostcharacters > 0) out.push_back(line("characters as \"?\":    ", s.lostcharacters));
    return out;
}

}  // namespace ttafel::gedcom
