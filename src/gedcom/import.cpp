#include "gedcom/import.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <streambuf>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <utility>

#include "database/record_layouts.h"
#include "gedcom/dates.h"
#include "gedcom/lines.h"

namespace ttafel::gedcom {

namespace {

namespace layout = database::layout;

template <class F>
void eachchild(const std::vector<GedcomLine>& lines, int i, F f) {
    for (int c = i + 1; c < lines[i].end; c = lines[c].end) f(lines[c], c);
}

// The first child of lines[i] with the tag, or -1.
// Inline, so that the tag is a constant, which compares without a call.
inline int childwith(const std::vector<GedcomLine>& lines, int i, std::string_view tag) {
    for (int c = i + 1; c < lines[i].end; c = lines[c].end)
        if (lines[c].is(tag)) return c;
    return -1;
}

// A code page 437 letter in capitals; small accented letters whose capital
// the code page lacks become the plain capital (è -> E).
char capital(char ch) {
    auto b = static_cast<std::uint8_t>(ch);
    if (b >= 'a' && b <= 'z') return static_cast<char>(b - 'a' + 'A');
    switch (b) {
        case 0x87: return '\x80';  // ç
        case 0x81: return '\x9A';  // ü
        case 0x82: return '\x90';  // é
        case 0x84: return '\x8E';  // ä
        case 0x86: return '\x8F';  // å
        case 0x91: return '\x92';  // æ
        case 0x94: return '\x99';  // ö
        case 0xA4: return '\xA5';  // ñ
        case 0x83: case 0x85: case 0xA0: return 'A';
        case 0x88: case 0x89: case 0x8A: return 'E';
        case 0x8B: case 0x8C: case 0x8D: case 0xA1: return 'I';
        case 0x93: case 0x95: case 0xA2: return 'O';
        case 0x96: case 0x97: case 0xA3: return 'U';
        case 0x98: return 'Y';
        default: return ch;
    }
}

// `s` with blanks at both ends removed and inner runs of blanks made one,
// after `out` (or, setsqueezed, in its place): a run of blanks inside a
// surname would end it early in the report line.
void appendsqueezed(std::string& out, std::string_view s) {
    const std::size_t first = s.find_first_not_of(' ');
    if (first == std::string_view::npos) return;
    s = s.substr(first, s.find_last_not_of(' ') - first + 1);
    if (s.find("  ") == std::string_view::npos) {  // most are so already
        out += s;
        return;
    }
    bool blank = false;  // a blank is due before the next letter
    for (char c : s) {
        if (c == ' ') {
            blank = true;
            continue;
        }
        if (blank) out += ' ';
        out += c;
        blank = false;
    }
}

void setsqueezed(std::string& out, std::string_view s) {
    out.clear();
    appendsqueezed(out, s);
}

// Whether anything but blanks is left once the text is squeezed.
bool hasletters(std::string_view s) { return s.find_first_not_of(' ') != std::string_view::npos; }

std::string replaced(std::string s, char from, char to) {
    for (char& c : s)
        if (c == from) c = to;
    return s;
}

// `out` becomes the place with its empty jurisdictions removed (", , Utah" ->
// "Utah"), cut to the width of a place record without a dangling comma.
void setplacetext(std::string& out, std::string_view place) {
    out.clear();
    std::size_t pos = 0;
    while (pos <= place.size()) {
        std::size_t comma = place.find(',', pos);
        if (comma == std::string_view::npos) comma = place.size();
        const std::size_t before = out.size();
        if (!out.empty()) out += ", ";
        const std::size_t part = out.size();
        appendsqueezed(out, place.substr(pos, comma - pos));
        if (out.size() == part) out.resize(before);  // an empty jurisdiction
        pos = comma + 1;
    }
    if (out.size() > static_cast<std::size_t>(layout::misc::kPlaceLength)) {
        out.resize(layout::misc::kPlaceLength);
        while (!out.empty() && (out.back() == ' ' || out.back() == ',')) out.pop_back();
    }
}

char sexof(std::string_view value) {
    std::size_t first = value.find_first_not_of(" \t");
    if (first == std::string_view::npos) return 'U';
    char c = capital(value[first]);
    return c == 'M' || c == 'F' ? c : 'U';
}

// A married name, an alias or another name that is not the person's own.
bool isalternatename(const std::vector<GedcomLine>& lines, int name) {
    int type = childwith(lines, name, "TYPE");
    if (type < 0) return false;
    std::string t = asciicapitals(textof(lines[type].value));
    return t == "MARRIED" || t == "AKA" || t == "PROFESSIONAL" || t == "OTHER";
}

// The cross-reference a pointer names, kept in one string with the others
// until every record is known.
struct PointerText {
    std::uint32_t at = 0, size = 0;
};

// A FAMS or FAMC line of an INDI record.
struct FamilyLine {
    int individual = 0;
    PointerText family;
};

// A spouse or child line of a FAM record.
struct FamilyLink {
    enum class Role : char { Husband, Wife, Child };
    static std::optional<Role> roleof(std::string_view tag) {
        if (tag == "HUSB") return Role::Husband;
        if (tag == "WIFE") return Role::Wife;
        if (tag == "CHIL") return Role::Child;
        return std::nullopt;
    }
    Role role;
    int family;  // index in the order of the FAM records
    int line;
    PointerText pointer;
};

// What the import keeps of one FAM record: its spouses, its children and its
// marriage record (0 none).
struct Family {
    int husband = 0, wife = 0, marriage = 0;
    std::vector<int> children;
};

// Records by cross-reference: a hash table of entries whose
// cross-references' bytes stand one after the other in one string, which
// holds a record in a fraction of the memory a table of strings would.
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
        if (find(xref) >= 0) {
            repeats_.push_back({line, std::string(xref)});
            return;
        }
        entries_.push_back({static_cast<std::uint32_t>(bytes_.size()), static_cast<std::uint32_t>(xref.size()), record});
        bytes_ += xref;
        if (entries_.size() * 2 > slots_.size()) {
            rehash();
        } else {
            place(static_cast<std::uint32_t>(entries_.size()));
        }
    }
    // The records whose cross-reference was taken, in the order they were added.
    const std::vector<Repeat>& repeats() const { return repeats_; }
    // The record with the cross-reference, or -1.
    int find(std::string_view xref) const {
        if (slots_.empty()) return -1;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hashof(xref) & mask;; i = (i + 1) & mask) {
            const std::uint32_t slot = slots_[i];
            if (slot == 0) return -1;
            const Entry& e = entries_[slot - 1];
            if (xrefof(e) == xref) return e.record;
        }
    }

private:
    struct Entry {
        std::uint32_t at, size;  // of the cross-reference in bytes_
        int record;
    };
    static std::size_t hashof(std::string_view xref) { return std::hash<std::string_view>{}(xref); }
    std::string_view xrefof(const Entry& e) const { return std::string_view(bytes_).substr(e.at, e.size); }
    // Puts entry number `n` (from 1) into the first free slot of its chain.
    void place(std::uint32_t n) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = hashof(xrefof(entries_[n - 1])) & mask;
        while (slots_[i] != 0) i = (i + 1) & mask;
        slots_[i] = n;
    }
    void rehash() {
        slots_.assign(std::max<std::size_t>(64, slots_.size() * 2), 0);
        for (std::uint32_t n = 1; n <= entries_.size(); ++n) place(n);
    }

    std::vector<Entry> entries_;
    std::string bytes_;
    std::vector<std::uint32_t> slots_;  // entry numbers from 1; 0 free. A power of two, at most half full
    std::vector<Repeat> repeats_;
};

// Where an individual's texts come from: values of the record's lines as
// written, which become code page 437 once the charset is known.
struct PersonTexts {
    std::optional<std::string_view> name, surn, spfx, givn;  // the NAME line chosen and its parts
    std::vector<std::string_view> places;  // the place of each birth, then of each christening

    void clear() {
        name = surn = spfx = givn = std::nullopt;
        places.clear();
    }
    // Whether the texts read the same in every charset.
    bool charsetfree() const {
        for (const auto& v : {name, surn, spfx, givn})
            if (v && !isprintableascii(*v)) return false;
        return std::all_of(places.begin(), places.end(), isprintableascii);
    }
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

// Starts `work` on `thread`, unless a thread was refused before: a system
// without threads to spare has the work done where it is asked for.
template <class Work>
bool startworker(std::thread& thread, bool& refused, Work work) {
    if (refused) return false;
    try {
        thread = std::thread(std::move(work));
    } catch (const std::system_error&) {
        refused = true;
    }
    return !refused;
}

// The stamp's hash, worked out on a thread of its own while the records of a
// large file are read: the hash takes the bytes one at a time, each waiting
// for the one before, which would cost the reading a tenth more. The first
// megabyte, and all of a file when no thread is to be had, is hashed as the
// blocks come.
class StampHasher {
public:
    StampHasher() = default;
    ~StampHasher() { finish(); }
    StampHasher(const StampHasher&) = delete;
    StampHasher& operator=(const StampHasher&) = delete;

    void add(std::string_view bytes) {
        if (!thread_.joinable() && (hashedhere_ < kHashedHere || !startthread())) {
            stamp_.add(bytes);
            hashedhere_ += bytes.size();
            return;
        }
        std::unique_lock lock(mutex_);
        room_.wait(lock, [&] { return waiting_.size() < kMostWaiting; });
        waiting_.emplace_back(bytes);
        ready_.notify_one();
    }
    // Once every byte is given.
    decltype(DatabaseModel::stamp) stamp() {
        finish();
        return stamp_.stamp();
    }

private:
    static constexpr std::size_t kHashedHere = 1 << 20;  // a thread pays off only beyond this
    static constexpr std::size_t kMostWaiting = 8;       // blocks queued before the reading waits

    bool startthread() { return startworker(thread_, threadrefused_, [this] { work(); }); }

    void work() {
        for (;;) {
            std::string block;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [&] { return !waiting_.empty() || done_; });
                if (waiting_.empty()) return;
                block = std::move(waiting_.front());
                waiting_.pop_front();
                room_.notify_one();
            }
            stamp_.add(block);
        }
    }
    void finish() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        ready_.notify_one();
        if (thread_.joinable()) thread_.join();
    }

    FileStamp stamp_;
    std::mutex mutex_;
    std::condition_variable ready_, room_;
    std::deque<std::string> waiting_;
    bool done_ = false;
    std::size_t hashedhere_ = 0;
    bool threadrefused_ = false;
    std::thread thread_;
};

// The records of a large file, read ahead on threads of their own while the
// importer works through the ones before: reading takes more time than
// importing. The threads take turns to cut the file into pieces of whole
// records, then each reads its own piece. The first records, and all of
// them when no thread is to be had, are read as they are asked for.
class ReadAhead {
public:
    ReadAhead(GedcomReader& reader, bool stoponmalformed) : reader_(reader), stoponmalformed_(stoponmalformed) {}
    ~ReadAhead() { join(); }
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The next record, in the order of the file, and whether all its texts
    // are ASCII. Its lines stay valid until the next call.
    bool next(std::vector<GedcomLine>& record, bool& ascii) {
        if (!threaded_ && given_ == kReadHere) threaded_ = startthreads();
        if (!threaded_) {
            if (!reader_.nextrecord(record)) return false;
            ++given_;
            ascii = isascii(reader_.recordtexts());
            return true;
        }
        while (at_ >= taking_.used) {
            if (taking_.last || !takebatch()) return false;
        }
        Batch::Record& r = taking_.records[at_++];
        record.swap(r.lines);
        ascii = r.ascii;
        return true;
    }
    // Once the records are all taken: what the reading met, in the order of
    // the file. The reader is the caller's again, and what went wrong on a
    // thread goes wrong here.
    GedcomReading finish() {
        join();
        if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
        reading_.append(reader_.takereading());
        return std::move(reading_);
    }

private:
    static constexpr std::size_t kReadHere = 2048;         // records read before threads pay off
    static constexpr std::size_t kPieceSize = 16 << 10;    // bytes of a piece, about
    static constexpr std::size_t kRestBatchRecords = 64;   // of a rest read record by record
    static constexpr unsigned kMostReaders = 4;
    static constexpr std::size_t kMostAhead = 2 * kMostReaders;  // batches begun but not yet taken

    // Records as a reader gave them, each with the texts its lines are
    // views of: handed on, not copied. A batch comes back to be filled again.
    struct Batch {
        struct Record {
            std::vector<GedcomLine> lines;
            std::vector<char> texts;
            bool ascii = true;
        };
        std::vector<Record> records;  // the first `used` of them
        std::size_t used = 0;
        GedcomReading reading;  // what was met in their lines
        bool last = false;      // no records after these

        // Reads the reader's next record into the batch; false when there is none.
        bool add(GedcomReader& reader) {
            if (used == records.size()) records.emplace_back();
            Record& r = records[used];
            if (!reader.nextrecord(r.lines)) return false;
            reader.taketexts(r.texts);
            r.ascii = isascii({r.texts.data(), r.texts.size()});
            ++used;
            return true;
        }
    };

    bool startthreads() {
        if (!reader_.putbackrecord()) return false;
        reading_ = reader_.takereading();  // what the records read here met, before the rest
        const unsigned processors = std::thread::hardware_concurrency();
        const unsigned readers = std::clamp(processors > 2 ? processors - 2 : 1, 1u, kMostReaders);
        bool refused = false;
        for (unsigned n = 0; n < readers; ++n) {
            if (!startworker(threads_.emplace_back(), refused, [this] { read(); })) {
                threads_.pop_back();
                break;
            }
        }
        return !threads_.empty();
    }

    void join() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        for (std::thread& thread : threads_) thread.join();
        threads_.clear();
    }

    // On each thread: cuts the next piece and reads it, until the file has
    // no more.
    void read() {
        try {
            for (;;) {
                Batch batch;
                std::size_t number = 0;
                GedcomPiece piece;
                {
                    std::lock_guard cutting(cutmutex_);
                    if (!begin(batch, number)) return;
                    switch (reader_.nextpiece(piece, kPieceSize)) {
                        case PieceCut::Piece: break;
                        case PieceCut::Rest: return readrest(std::move(batch), number);
                        case PieceCut::End: return end(std::move(batch), number);
                    }
                }
                GedcomReader reader(std::move(piece), stoponmalformed_);
                while (batch.add(reader)) {
                }
                batch.reading = reader.takereading();
                batch.last = batch.reading.complete || batch.reading.stopped;
                deliver(std::move(batch), number);
            }
        } catch (...) {
            std::lock_guard lock(mutex_);
            if (!failure_) failure_ = std::current_exception();
            changed_.notify_all();
        }
    }

    // The rest of a file in which no piece could be cut, read record by
    // record here, while the other threads wait to find it ended.
    void readrest(Batch batch, std::size_t number) {
        for (;;) {
            bool more = true;
            while (batch.used < kRestBatchRecords && (more = batch.add(reader_))) {
            }
            batch.last = !more;
            batch.reading = reader_.takereading();
            deliver(std::move(batch), number);
            if (!more || !begin(batch, number)) return;
        }
    }

    // The end of the file: no records, but what the reader met last.
    void end(Batch batch, std::size_t number) {
        batch.last = true;
        batch.reading = reader_.takereading();
        deliver(std::move(batch), number);
    }

    // A batch to fill, and its number in the order of the file, once there
    // is room for it; false when the reading is to stop or has ended.
    bool begin(Batch& batch, std::size_t& number) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return begun_ < taken_ + kMostAhead || stopping_; });
        if (stopping_ || ended_) return false;
        if (!spare_.empty()) {
            batch = std::move(spare_.back());
            spare_.pop_back();
        }
        batch.used = 0;
        batch.reading = {};
        batch.last = false;
        number = begun_++;
        return true;
    }

    void deliver(Batch batch, std::size_t number) {
        std::lock_guard lock(mutex_);
        if (batch.last) ended_ = true;
        Slot& slot = slots_[number % kMostAhead];
        slot.batch = std::move(batch);
        slot.ready = true;
        changed_.notify_all();
    }

    bool takebatch() {
        std::unique_lock lock(mutex_);
        Slot& slot = slots_[taken_ % kMostAhead];
        changed_.wait(lock, [&] { return slot.ready || failure_; });
        if (!slot.ready) return false;
        spare_.push_back(std::move(taking_));
        taking_ = std::move(slot.batch);
        slot.ready = false;
        ++taken_;
        at_ = 0;
        changed_.notify_all();
        lock.unlock();
        reading_.append(std::move(taking_.reading));
        return true;
    }

    struct Slot {
        Batch batch;
        bool ready = false;
    };

    GedcomReader& reader_;
    const bool stoponmalformed_;
    std::size_t given_ = 0;  // records read here
    bool threaded_ = false;
    GedcomReading reading_;  // what the batches taken met, after the records read here
    Batch taking_;           // the batch whose records are being given
    std::size_t at_ = 0;     // the next of them
    std::mutex cutmutex_;    // held while the reader is read
    std::mutex mutex_;
    std::condition_variable changed_;
    std::array<Slot, kMostAhead> slots_;  // the batch numbered n in slot n % kMostAhead
    std::size_t begun_ = 0, taken_ = 0;   // batches numbered so far, and taken
    std::vector<Batch> spare_;
    bool ended_ = false;  // the last batch is delivered
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::vector<std::thread> threads_;
};

class Importer {
public:
    Importer(const ImportOptions& options, ImportResult& result, DatabaseModel& model)
        : options_(options), result_(result), model_(model) {}

    bool run(std::istream& in);

private:
    std::string reportof(int line, const std::string& text) {
        return "line " + std::to_string(line) + ": " + text;
    }
    void report(int line, const std::string& text) { result_.messages.push_back(reportof(line, text)); }
    bool fail(std::string error) {
        result_.error = std::move(error);
        return false;
    }
    PointerText keeppointer(std::string_view xref) {
        const PointerText kept{static_cast<std::uint32_t>(pointers_.size()), static_cast<std::uint32_t>(xref.size())};
        pointers_ += xref;
        return kept;
    }
    std::string_view pointertext(PointerText p) const { return std::string_view(pointers_).substr(p.at, p.size); }
    // A value as text in code page 437: a view of the value itself when it
    // is so already, else of the text made in `made`.
    std::string_view text(std::string_view value, std::string& made) {
        const std::string_view written = textof(value, made);
        if (isprintableascii(written)) return written;
        made = tocp437(written, charset_, result_.summary.lostcharacters);
        return made;
    }

    GedcomReading readrecords(GedcomReader& reader);
    void readheader(const GedcomReader& reader);
    bool finishreading(const GedcomReading& reading, Encoding encoding);
    // Of the INDI record in `lines_`.
    void readindividual(Individual& out, int n);
    void readname(int name);
    void readevent(Individual& out, int event);
    void settexts(const PersonTexts& texts, Individual& out);
    void readfamilies();
    void choosemarriages();
    int individualnamed(int line, std::string_view pointer);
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
    std::vector<GedcomLine> lines_;                      // the record being read
    PersonTexts texts_;                                  // of the individual being read
    std::vector<int> births_, christenings_;             // its lines of those events
    WaitingTexts waiting_;                               // texts read before the charset is known
    std::vector<std::string> recordreports_;             // reports of the individuals' lines
    XrefIndex indivbyxref_;                              // individual numbers
    XrefIndex familybyxref_;                             // indices in families_
    std::vector<FamilyLine> spouselines_;                // FAMS lines, in the order of the file
    std::vector<FamilyLine> childlines_;                 // FAMC lines
    int familyrecords_ = 0;                              // FAM records of the file
    std::vector<FamilyLink> familylinks_;                // in the order of the file
    std::string pointers_;                               // the cross-references the lines above name
    std::vector<Family> families_;                       // in the order of the FAM records
};

// The file is read once, record by record. The texts of an individual are
// converted as they are met when they read the same in every charset (or the
// charset is known from the start); the others wait for the end of the file,
// whose bytes decide the charset.
GedcomReading Importer::readrecords(GedcomReader& reader) {
    // Room for as many as a database holds, so that the list never moves:
    // memory is only taken as individuals fill it.
    model_.individuals.reserve(kMaxIndividuals);
    ReadAhead records(reader, options_.stoponmalformed);
    bool header = true;
    bool ascii = true;
    while (records.next(lines_, ascii)) {
        if (header) readheader(reader);
        header = false;
        // The texts' bytes are judged as joined: a character may be split by CONC.
        if (!ascii)
            for (const GedcomLine& line : lines_) textbytes_.add(line.value, line.number);
        const GedcomLine& line = lines_[0];
        if (line.is("INDI")) {
            if (++individuals_ > kMaxIndividuals) continue;  // only counted, to tell how many
            if (!line.xref.empty()) indivbyxref_.add(line.xref, individuals_, line.number);
            readindividual(model_.individuals.emplace_back(), individuals_);
            if (options_.progress && individuals_ % 4096 == 0) options_.progress(individuals_);
        } else if (line.is("FAM")) {
            const int f = familyrecords_++;
            if (!line.xref.empty()) familybyxref_.add(line.xref, f, line.number);
            eachchild(lines_, 0, [&](const GedcomLine& l, int) {
                const std::string_view pointer = pointerof(l.value);
                if (pointer.empty()) return;
                if (const auto role = FamilyLink::roleof(l.tag)) familylinks_.push_back({*role, f, l.number, keeppointer(pointer)});
            });
        }
    }
    GedcomReading reading = records.finish();
    if (options_.progress) options_.progress(individuals_);
    return reading;
}

void Importer::readheader(const GedcomReader& reader) {
    claim_ = readcharsetclaim(lines_, reader, charsetwarnings_);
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
        settexts(texts, model_.individuals[static_cast<std::size_t>(n - 1)]);
    });
    for (const auto& r : indivbyxref_.repeats())
        report(r.line, "a second individual @" + r.xref + "@; links to it go to the first");
    // In the order met before: the records' own reports after the duplicates.
    for (const auto& r : familybyxref_.repeats())
        report(r.line, "a second family @" + r.xref + "@; links to it go to the first");
    result_.messages.insert(result_.messages.end(), recordreports_.begin(), recordreports_.end());
    return true;
}

// The texts of the NAME line chosen and of its parts.
void Importer::readname(int name) {
    const auto& lines = lines_;
    texts_.name = lines[name].value;
    if (const int c = childwith(lines, name, "SURN"); c >= 0) texts_.surn = lines[c].value;
    if (const int c = childwith(lines, name, "SPFX"); c >= 0) texts_.spfx = lines[c].value;
    if (const int c = childwith(lines, name, "GIVN"); c >= 0) texts_.givn = lines[c].value;
}

void Importer::settexts(const PersonTexts& texts, Individual& out) {
    if (texts.name) {
        std::string fullmade, surnamemade, givenmade, prefixmade;
        const std::string_view full = text(*texts.name, fullmade);
        const std::size_t slash = full.find('/');
        std::string_view given = full.substr(0, slash);
        std::string_view surname;
        if (slash != std::string_view::npos) {
            const std::size_t close = full.find('/', slash + 1);
            surname = full.substr(slash + 1, close == std::string_view::npos ? close : close - slash - 1);
        }
        // SURN, with its prefix (SPFX "van" + SURN "Gogh"), names the surname
        // when it is given; a comma separates several surnames.
        if (texts.surn) {
            if (const std::string_view pieces = text(*texts.surn, surnamemade); hasletters(pieces)) {
                std::string joined = texts.spfx ? std::string(text(*texts.spfx, prefixmade)) + " " : std::string();
                joined += pieces;
                surnamemade = replaced(std::move(joined), ',', ' ');
                surname = surnamemade;
            }
        }
        if (texts.givn) {
            if (const std::string_view pieces = text(*texts.givn, givenmade); hasletters(pieces)) {
                givenmade = replaced(std::string(pieces), ',', ' ');
                given = givenmade;
            }
        }
        setsqueezed(out.surname, surname);
        for (char& c : out.surname) c = capital(c);
        setsqueezed(out.given, given);
    }
    // The place of the first birth with a place, else of the first christening.
    std::string made;
    for (std::string_view place : texts.places) {
        setplacetext(out.birthplace, text(place, made));
        if (!out.birthplace.empty()) break;
    }
}

// The year of a birth or christening, unless an earlier one gave it, and its place.
void Importer::readevent(Individual& out, int event) {
    const auto& lines = lines_;
    if (out.year == 0) {
        int date = childwith(lines, event, "DATE");
        bool toolarge = false;
        if (date >= 0) out.year = yearofdate(lines[date].value, &toolarge);
        if (toolarge) {
            recordreports_.push_back(reportof(lines[date].number, "year too large to keep (above " +
                                                                      std::to_string(kLargestYear) +
                                                                      "); the date is taken as having no year"));
        }
    }
    if (int plac = childwith(lines, event, "PLAC"); plac >= 0) texts_.places.push_back(lines[plac].value);
}

void Importer::readindividual(Individual& out, int n) {
    const auto& lines = lines_;
    out.sex = 'U';
    texts_.clear();
    births_.clear();
    christenings_.clear();
    // The name the individual goes by is the first NAME line, unless it is
    // only a married name or an alias and the person's own name follows.
    int name = -1;
    eachchild(lines, 0, [&](const GedcomLine& l, int c) {
        if (l.is("NAME")) {
            if (name < 0 || (isalternatename(lines, name) && !isalternatename(lines, c))) name = c;
        } else if (l.is("BIRT")) {
            births_.push_back(c);
        } else if (l.is("CHR")) {
            christenings_.push_back(c);
        } else if (l.is("SEX")) {
            out.sex = sexof(l.value);
        } else if (l.is("FAMS")) {
            spouselines_.push_back({n, keeppointer(pointerof(l.value))});
        } else if (l.is("FAMC")) {
            childlines_.push_back({n, keeppointer(pointerof(l.value))});
        }
    });
    if (name >= 0) readname(name);
    // The year of the first birth with a year, else of the first christening;
    // the place likewise.
    for (int c : births_) readevent(out, c);
    for (int c : christenings_) readevent(out, c);
    if (charsetknown_ || texts_.charsetfree()) {
        settexts(texts_, out);
    } else {
        waiting_.add(n, texts_);
    }
}

int Importer::individualnamed(int line, std::string_view pointer) {
    if (int n = indivbyxref_.find(pointer); n > 0) return n;
    if (pointer != "VOID")
        report(line, "pointer @" + std::string(pointer) + "@ names no individual of the file; ignored");
    return 0;
}

void Importer::readfamilies() {
    families_.resize(static_cast<std::size_t>(familyrecords_));
    for (const FamilyLink& l : familylinks_) {
        using Role = FamilyLink::Role;
        Family& family = families_[static_cast<std::size_t>(l.family)];
        const std::string_view pointer = pointertext(l.pointer);
        if (l.role == Role::Husband && family.husband == 0) family.husband = individualnamed(l.line, pointer);
        if (l.role == Role::Wife && family.wife == 0) family.wife = individualnamed(l.line, pointer);
        if (l.role == Role::Child) {
            int child = individualnamed(l.line, pointer);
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
        const int f = familybyxref_.find(pointertext(l.family));
        if (f < 0) continue;
        auto& children = families_[static_cast<std::size_t>(f)].children;
        if (std::find(children.begin(), children.end(), l.individual) == children.end())
            children.push_back(l.individual);
    }
    result_.summary.families = familyrecords_;
    result_.summary.marriages = static_cast<int>(model_.marriages.size());
}

// An individual's marriage record is that of the first family of their FAMS
// lines that has two spouses, else that of the first family with two spouses
// that names them as one.
void Importer::choosemarriages() {
    for (const FamilyLine& l : spouselines_) {
        Individual& indiv = model_.individuals[static_cast<std::size_t>(l.individual - 1)];
        if (indiv.marriage > 0) continue;  // an earlier FAMS line gave it
        const int f = familybyxref_.find(pointertext(l.family));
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

bool Importer::run(std::istream& in) {
    StampHasher stamp;
    GedcomReader reader(in, options_.stoponmalformed, [&](std::string_view bytes) { stamp.add(bytes); });
    const GedcomReading reading = readrecords(reader);
    if (!finishreading(reading, reader.encoding())) return false;
    // The stamp takes in what follows the TRLR line too.
    char rest[4096];
    while (in.read(rest, sizeof rest) || in.gcount() > 0)
        stamp.add(std::string_view(rest, static_cast<std::size_t>(in.gcount())));
    if (in.bad()) return fail("the file cannot be read");
    readfamilies();
    choosemarriages();
    if (!makeworkfiles()) return false;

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

ImportResult importgedcom(std::istream& in, const ImportOptions& options, DatabaseModel& model) {
    ImportResult result;
    DatabaseModel imported;
    Importer importer(options, result, imported);
    result.ok = importer.run(in);
    if (result.ok) model = std::move(imported);
    return result;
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
    return importgedcom(in, options, model);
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
