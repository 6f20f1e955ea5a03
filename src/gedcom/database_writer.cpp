/*
 * Turns a DatabaseModel into the suite's files of fixed-length records. writedatabase checks the
 * model, takes the list of files from filemakers, and lets each maker build its records in a
 * RecordWriter, which hands them on in parts to an output channel; filebytes collects the same
 * parts in memory instead. Pointers between and within files come from plans (miscplan, relplan)
 * worked out anew from the model wherever they are needed. The model must therefore not change
 * between one file and the next, or the NAME file's pointers would no longer match the MISC file's
 * records.
 */
#include "gedcom/database_writer.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>
#include <span>
#include <unordered_map>

#include "database/record_layouts.h"
#include "gedcom/writer_layout.h"
#include "platform/text.h"

namespace ttafel::gedcom {

namespace layout = database::layout;

namespace {

// A file under construction: records of one length, numbered from 1, given
// to `out` a part at a time as the part fills, so that no more than a part
// of the file is held. A record can be written until the part it is in has
// been given.
class RecordWriter {
public:
    // perpart_ is worked out from reclen_, so reclen_ must stay declared before it. A record
    // longer than kPartBytes still gets a part of its own. `out` is kept by reference and must
    // outlive the writer.
    RecordWriter(int reclen, const Parts& out)
        : reclen_(static_cast<std::size_t>(reclen)), perpart_(std::max<std::size_t>(1, kPartBytes / reclen_)), out_(out) {
        bytes_.reserve(perpart_ * reclen_);
    }
    // Starts a new zero-filled record and returns its number.
    int add() {
        // A full part is given only when a further record is asked for, so the newest record can
        // be written until the next add() or finish(). Pointers from at() must not be kept across
        // an add(), which may empty the buffer.
        if (bytes_.size() == perpart_ * reclen_) give();
        bytes_.resize(bytes_.size() + reclen_, 0);
        return ++records_;
    }
    int records() const { return records_; }
    // Of record r, one of the part not yet given.
    std::uint8_t* at(int r, int offset) {
        // The number of the first record still held: with 10 records added and 4 held it is 7, so
        // record 8 lies at index 1. Nothing checks r, which must lie between this number and
        // records_.
        const int first = records_ - static_cast<int>(bytes_.size() / reclen_) + 1;
        return bytes_.data() + static_cast<std::size_t>(r - first) * reclen_ + static_cast<std::size_t>(offset);
    }
    void byte(int r, int offset, int value) { *at(r, offset) = static_cast<std::uint8_t>(value); }
    void int16(int r, int offset, int value) { putint16(at(r, offset), static_cast<std::int16_t>(value)); }
    // `s` cut or padded with `pad` to `width` bytes.
    void text(int r, int offset, std::string_view s, int width, char pad = ' ') {
        std::uint8_t* p = at(r, offset);
        const std::size_t kept = std::min(s.size(), static_cast<std::size_t>(width));
        std::memcpy(p, s.data(), kept);
        std::memset(p + kept, pad, static_cast<std::size_t>(width) - kept);
    }
    void stamp(int r, int offset, const std::array<std::uint8_t, 6>& stamp) {
        std::copy(stamp.begin(), stamp.end(), at(r, offset));
    }
    // Gives the last part; false when `out` refused one.
    bool finish() {
        give();
        return written_;
    }

private:
    void give() {
        // After a refused part nothing more is offered to `out`, but the buffer is still emptied,
        // so a maker can run on to its end as usual and learn of the failure from finish().
        if (written_ && !bytes_.empty())
            written_ = out_(std::string_view(reinterpret_cast<const char*>(bytes_.data()), bytes_.size()));
        bytes_.clear();
    }

    std::size_t reclen_;
    std::size_t perpart_;  // records in a part
    const Parts& out_;
    Bytes bytes_;  // the records of the part not yet given
    int records_ = 0;
    bool written_ = true;
};

// Numbers start at 1. Any number outside the model, such as the 0 of a missing spouse, gives null,
// which callers have to expect when the number comes from a marriage.
const Individual* individual(const DatabaseModel& model, int n) {
    if (n < 1 || n > static_cast<int>(model.individuals.size())) return nullptr;
    return &model.individuals[static_cast<std::size_t>(n - 1)];
}

}  // namespace

namespace {

// Marriage k is pointer k, then a record for each birth place in individual
// order, as far as pointers reach.
MiscPlan separaterecords(const DatabaseModel& model) {
    MiscPlan plan;
    const int marriages = static_cast<int>(model.marriages.size());
    const int kept = std::min(marriages, kMaxMiscPointer);
    plan.unkeptmarriages = marriages - kept;
    // Their room made once: a list that grows stands twice in memory as it moves.
    const std::size_t places = static_cast<std::size_t>(
        std::count_if(model.individuals.begin(), model.individuals.end(),
                      [](const Individual& ind) { return !ind.birthplace.empty(); }));
    plan.records.reserve(std::min(static_cast<std::size_t>(kept) + places, static_cast<std::size_t>(kMaxMiscPointer)));
    plan.marrptr.reserve(model.individuals.size());
    plan.placeptr.reserve(model.individuals.size());
    for (int k = 0; k < kept; ++k) {
        const Marriage& m = model.marriages[static_cast<std::size_t>(k)];
        plan.records.push_back({m.spouse1, m.spouse2, {}});
    }
    for (const Individual& ind : model.individuals) {
        // Individuals whose marriage lies past the last pointer get 0, as if unmarried, since no
        // record holds that marriage.
        plan.marrptr.push_back(ind.marriage <= kept ? ind.marriage : 0);
        int place = 0;
        if (!ind.birthplace.empty()) {
            // The size after the push is the new record's pointer. With 32766 marriages kept, the
            // first birth place gets pointer 32767; the next finds no room, is counted in
            // unkeptplaces and keeps pointer 0.
            if (static_cast<int>(plan.records.size()) < kMaxMiscPointer) {
                plan.records.push_back({0, 0, ind.birthplace});
                place = static_cast<int>(plan.records.size());
            } else {
                ++plan.unkeptplaces;
            }
        }
        plan.placeptr.push_back(place);
    }
    return plan;
}

// Record r holds the r-th distinct place text and names the r-th distinct
// spouse: neither list can be longer than the individuals, so every pointer
// fits.
MiscPlan sharedrecords(const DatabaseModel& model) {
    MiscPlan plan;
    std::unordered_map<std::string, int> placerecord;  // by the text as its field holds it
    std::unordered_map<int, int> spouserecord;         // by the spouse's individual number
    // Gives a key's rank among the distinct keys of its own map, which is also its record number.
    // The two maps count separately: if the first place has made record 1, the first spouse also
    // gets rank 1 and goes into that same record. A rank is at most one past the records there
    // are, so adding a single record is enough.
    auto recordof = [&](auto& records, auto key) {
        const auto [at, added] =
            records.try_emplace(std::move(key), static_cast<int>(records.size()) + 1);
        if (at->second > static_cast<int>(plan.records.size())) plan.records.emplace_back();
        return std::pair(at->second, added);
    };
    const int count = static_cast<int>(model.individuals.size());
    for (int n = 1; n <= count; ++n) {
        const Individual& ind = model.individuals[static_cast<std::size_t>(n - 1)];
        int marriage = 0;
        if (ind.marriage >= 1 && ind.marriage <= static_cast<int>(model.marriages.size())) {
            const Marriage& m = model.marriages[static_cast<std::size_t>(ind.marriage - 1)];
            // The spouse is whichever of the two is not n. A spouse number of 0, or n itself, gets
            // no record and leaves the marriage pointer 0.
            const int spouse = m.spouse1 == n ? m.spouse2 : m.spouse1;
            if (spouse > 0 && spouse != n) {
                const auto [r, added] = recordof(spouserecord, spouse);
                if (added) plan.records[static_cast<std::size_t>(r - 1)].spouse1 = spouse;
                marriage = r;
            }
        }
        int place = 0;
        if (!ind.birthplace.empty()) {
            // Keying by the fitted text lets places share a record when their fields would hold
            // the same bytes, even if the full texts differ further on. The record keeps the text
            // of the first individual who has it.
            const auto [r, added] =
                recordof(placerecord, fitted(ind.birthplace, layout::misc::kPlaceLength));
            if (added) plan.records[static_cast<std::size_t>(r - 1)].place = ind.birthplace;
            place = r;
        }
        plan.marrptr.push_back(marriage);
        plan.placeptr.push_back(place);
    }
    return plan;
}

}  // namespace

MiscPlan miscplan(const DatabaseModel& model) {
    return model.misclayout == MiscLayout::Shared ? sharedrecords(model) : separaterecords(model);
}

// The spouse's surname is used only for a woman with a valid marriage who does not keep her own,
// and only when marriedindex is set; if the spouse's number leads nowhere, her own surname serves.
// The result is a view into the model, so it must not outlive or survive a change of it. A number
// outside the model gives an empty view.
std::string_view indexsurname(const DatabaseModel& model, int n) {
    const Individual* ind = individual(model, n);
    if (!ind) return {};
    bool keepown = (ind->intflags & layout::name::kKeepOwnSurname) != 0;
    if (!model.marriedindex || ind->sex != 'F' || keepown || ind->marriage < 1 ||
        ind->marriage > static_cast<int>(model.marriages.size())) {
        return ind->surname;
    }
    const Marriage& m = model.marriages[static_cast<std::size_t>(ind->marriage - 1)];
    const Individual* spouse = individual(model, m.spouse1 == n ? m.spouse2 : m.spouse1);
    return spouse ? spouse->surname : ind->surname;
}

namespace {

// Two texts compared as they are written into a field of `width` bytes: cut
// or padded with blanks.
int comparefitted(std::string_view a, std::string_view b, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) {
        // Compared as unsigned bytes, so that characters above 127 sort after the ASCII ones
        // whatever the sign of char. The missing end of a text counts as blanks: "Berg" and "Berg
        // " are equal. IndexKey packs surnames in the same order, and the two must stay in step.
        const auto x = static_cast<unsigned char>(i < a.size() ? a[i] : ' ');
        const auto y = static_cast<unsigned char>(i < b.size() ? b[i] : ' ');
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

// The sort-key fields of one individual, one after another, in bytes that
// compare as the fields do, read as big-endian numbers: the surname as the
// NAME record holds it, the year offset to be unsigned, and of the given
// names as many first bytes as there is room for, zero-padded. The key ends
// with the given names or when it is full: the fields before `wholefields()`
// are all in it, so that two equal keys need only the others compared.
class IndexKey {
public:
    static constexpr std::size_t kWords = 3;
    using Words = std::array<std::uint64_t, kWords>;

    IndexKey(const DatabaseModel& model, std::string_view surname, const Individual& ind) {
        // With the sort keys surname and given names and a surname field of 20 bytes, the surname
        // takes 20 of the key's 24 bytes and "Maria" leaves "Mari" in the last 4. One field is
        // then whole, and the given names are compared in full when keys tie. Packing must stop at
        // the first field not whole, as a later one would otherwise outweigh its missing end.
        for (int field : model.sortkeys) {
            bool whole = true;
            switch (field) {
                case layout::index::kSurnameField:
                    whole = put(surname, static_cast<std::size_t>(layout::name::kSurnameLength), ' ');
                    break;
                case writerlayout::kSortGiven:
                    put(ind.given, ind.given.size(), 0);
                    whole = false;  // a key cannot tell where a text of any length ends
                    break;
                case writerlayout::kSortYear: {
                    // The offset makes negative years sort first as unsigned numbers: -1 becomes
                    // 32767, 0 becomes 32768 and 1 becomes 32769. The high byte goes first, to
                    // match the order in which words() reads them.
                    const auto year = static_cast<std::uint16_t>(ind.year + 32768);
                    const char bytes[] = {static_cast<char>(year >> 8), static_cast<char>(year & 0xFF)};
                    whole = put(std::string_view(bytes, 2), 2, 0);
                    break;
                }
                // Such a field adds no bytes but counts as whole. indexorder's compare gives 0 for
                // it too, so it never affects the order.
                default: break;  // a field the writer does not sort by
            }
            if (!whole) break;
            ++wholefields_;
        }
    }
    std::size_t wholefields() const { return wholefields_; }
    Words words() const {
        Words words{};
        for (std::size_t w = 0; w < kWords; ++w) {
            const std::uint8_t* p = bytes_.data() + 8 * w;
            // The first byte gets the highest weight, so comparing the three numbers in turn gives
            // the same order as comparing all 24 bytes one by one.
            words[w] = std::uint64_t{p[0]} << 56 | std::uint64_t{p[1]} << 48 | std::uint64_t{p[2]} << 40 |
                       std::uint64_t{p[3]} << 32 | std::uint64_t{p[4]} << 24 | std::uint64_t{p[5]} << 16 |
                       std::uint64_t{p[6]} << 8 | std::uint64_t{p[7]};
        }
        return words;
    }

private:
    // `text` cut or padded with `pad` to `width` bytes, as far as there is
    // room; false when there is not room for all of them.
    bool put(std::string_view text, std::size_t width, char pad) {
        // A field that does not fit still contributes its first bytes: 4 bytes of room and a width
        // of 20 store 4 and return false. Since the field then is not counted as whole, its cut
        // end cannot hide a difference.
        const std::size_t room = bytes_.size() - used_;
        const std::size_t fits = std::min(width, room);
        const std::size_t kept = std::min(text.size(), fits);
        std::uint8_t* p = bytes_.data() + used_;
        std::memcpy(p, text.data(), kept);
        std::memset(p + kept, pad, fits - kept);
        used_ += fits;
        return width <= room;
    }

    std::array<std::uint8_t, 8 * kWords> bytes_{};
    std::size_t used_ = 0;
    std::size_t wholefields_ = 0;
};

}  // namespace

// Sorts small entries of packed key and number rather than the individuals themselves. Most of the
// work is meant to be settled by the key's numbers; the texts in the model are looked up only when
// two keys are equal and sort keys remain that the key does not hold whole.
std::vector<int> indexorder(const DatabaseModel& model) {
    const int count = static_cast<int>(model.individuals.size());
    auto compare = [&](int a, int b, int field) {
        const Individual& x = *individual(model, a);
        const Individual& y = *individual(model, b);
        switch (field) {
            case layout::index::kSurnameField:
                return comparefitted(indexsurname(model, a), indexsurname(model, b), layout::name::kSurnameLength);
            case writerlayout::kSortGiven: return x.given.compare(y.given);
            // The 16-bit years are widened to int before the subtraction, so the difference cannot
            // overflow.
            case writerlayout::kSortYear: return x.year - y.year;
            default: return 0;
        }
    };
    struct Entry {
        IndexKey::Words key;
        int n;
    };
    std::vector<Entry> entries;
    entries.reserve(static_cast<std::size_t>(count));
    // How many sort keys the packed keys hold whole: the same for every
    // individual, as it depends on the sort keys only.
    std::size_t wholefields = 0;
    for (int n = 1; n <= count; ++n) {
        const IndexKey key(model, indexsurname(model, n), *individual(model, n));
        wholefields = key.wholefields();
        entries.push_back({key.words(), n});
    }
    const std::span<const int> unkeyed = std::span(model.sortkeys).subspan(wholefields);
    // Individuals the sort keys do not tell apart stay in their own order.
    std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        for (std::size_t i = 0; i < IndexKey::kWords; ++i) {
            if (a.key[i] != b.key[i]) return a.key[i] < b.key[i];
        }
        for (int field : unkeyed) {
            int c = compare(a.n, b.n, field);
            if (c != 0) return c < 0;
        }
        // std::sort does not keep equal elements in order, so the number has to decide the last
        // tie. It also makes the order the same on each run.
        return a.n < b.n;
    });
    std::vector<int> order(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < entries.size(); ++i) order[i] = entries[i].n;
    return order;
}

bool writenamefile(const DatabaseModel& model, const Parts& out) {
    namespace name = layout::name;
    RecordWriter w(name::kRecordLength, out);
    // The header is record 1, so individual n lands in record n + 1. The pointers written below
    // are those writemiscfile will follow, as both take them from miscplan.
    int header = w.add();
    w.byte(header, name::kSignature, 'N');
    w.int16(header, name::kIndivCount, static_cast<int>(model.individuals.size()));
    w.stamp(header, name::kStamp, model.stamp);
    const MiscPlan misc = miscplan(model);
    for (std::size_t i = 0; i < model.individuals.size(); ++i) {
        const Individual& ind = model.individuals[i];
        int r = w.add();
        w.int16(r, name::kPlacePtr, misc.placeptr[i]);
        w.int16(r, name::kMarrPtr, misc.marrptr[i]);
        w.byte(r, name::kIntFlags, ind.intflags);
        w.byte(r, name::kSex, ind.sex);
        w.int16(r, name::kYear, ind.year);
        w.text(r, name::kSurname, ind.surname, name::kSurnameLength);
        w.text(r, writerlayout::kGiven, ind.given, writerlayout::kGivenLength);
    }
    return w.finish();
}

bool writemiscfile(const DatabaseModel& model, const Parts& out) {
    namespace misc = layout::misc;
    const MiscPlan plan = miscplan(model);
    RecordWriter w(misc::kRecordLength, out);
    int header = w.add();
    w.byte(header, misc::kSignature, 'M');
    w.stamp(header, misc::kStamp, model.stamp);
    for (const MiscPlan::Record& record : plan.records) {
        // Behind the header, the record with pointer p in the plan becomes record p + 1 of the
        // file.
        int r = w.add();
        // A shared record that holds both a place and a spouse is marked as a place.
        w.byte(r, writerlayout::kMiscKind,
               record.place.empty() ? writerlayout::kMarriageKind : writerlayout::kPlaceKind);
        w.int16(r, misc::kSpouse1, record.spouse1);
        w.int16(r, misc::kSpouse2, record.spouse2);
        // The place text goes in last because it covers the second spouse's field. Written before
        // the spouses, it would have two of its bytes overwritten by that number.
        if (!record.place.empty()) w.text(r, misc::kPlaceText, record.place, misc::kPlaceLength);
    }
    return w.finish();
}

bool writeindexfile(const DatabaseModel& model, const Parts& out) {
    namespace index = layout::index;
    int keys = std::min<int>(static_cast<int>(model.sortkeys.size()), index::kMaxSortKeys);
    int length = index::kMinHeaderLength + 2 * keys;
    Bytes header(static_cast<std::size_t>(length), 0);
    header[index::kSignature] = 'X';
    // One byte holds both the header's length and the married flag, so the length must leave the
    // flag's bit clear. With 2 sort keys the length is kMinHeaderLength + 4.
    header[index::kHdrByte] = static_cast<std::uint8_t>(length | (model.marriedindex ? index::kMarriedFlag : 0));
    std::copy(model.stamp.begin(), model.stamp.end(), header.begin() + index::kStamp);
    putint16(header.data() + index::kEntryCount, static_cast<std::int16_t>(model.individuals.size()));
    // Each sort key takes two bytes: the first stays 0 and the second holds the field code.
    for (int k = 0; k < keys; ++k) {
        header[static_cast<std::size_t>(index::kSortKeys + 2 * k + 1)] =
            static_cast<std::uint8_t>(model.sortkeys[static_cast<std::size_t>(k)]);
    }
    // The header's length differs from that of the entries, and a RecordWriter knows one length
    // only, so the header is handed on by itself first. The entries then start at record 1 of
    // their writer.
    if (!out(std::string_view(reinterpret_cast<const char*>(header.data()), header.size()))) return false;
    RecordWriter w(index::kEntryLength, out);
    for (int n : indexorder(model)) w.int16(w.add(), 0, n);
    return w.finish();
}

bool writeselectfile(const DatabaseModel& model, const Parts& out) {
    namespace sel = layout::select;
    // Without a selection nothing is given to `out` and the call counts as a success; filemakers
    // leaves the file out in that case.
    if (!model.selection) return true;
    const std::vector<std::uint8_t>& flags = *model.selection;
    RecordWriter w(sel::kRecordLength, out);
    int header = w.add();
    w.byte(header, layout::work::kSignature, 'W');
    w.byte(header, layout::work::kType, sel::kType);
    w.stamp(header, layout::work::kStamp, model.stamp);
    w.byte(header, sel::kExtraHdr, model.selectextrahdr);
    w.int16(header, sel::kSelIndivCount, static_cast<int>(flags.size()));
    w.int16(header, sel::kSelCount,
            static_cast<int>(std::count_if(flags.begin(), flags.end(), [](std::uint8_t b) { return b != 0; })));
    for (int x = 0; x < model.selectextrahdr; ++x) w.add();
    for (std::size_t i = 0; i < flags.size(); ++i) {
        // A new record starts before the first flag and again whenever one is full. Flags go to
        // the newest record, which is still held by the writer.
        if (i % sel::kBytesPerRecord == 0) w.add();
        w.byte(w.records(), static_cast<int>(i % sel::kBytesPerRecord), flags[i]);
    }
    return w.finish();
}

namespace {

// How the relative work file's lists are written: in blocks of the model's
// size while their records fit the record numbers of the block chains, else
// in one block for each list; and how many of each list's entries fit.
struct RelPlan {
    int blocksize = 1;
    std::vector<std::size_t> kept;  // by list
    std::size_t unkept = 0;
};

RelPlan relplan(const std::vector<RelList>& lists, int blocksize) {
    // Rounds up, so a block partly filled counts as one: 17 entries in blocks of 8 make (17 + 7) /
    // 8 = 3 blocks, and 0 entries make none.
    const auto blocks = [](std::size_t entries, int size) {
        return (entries + static_cast<std::size_t>(size) - 1) / static_cast<std::size_t>(size);
    };
    constexpr std::size_t kHeaders = 2;  // and one list head for each list
    RelPlan plan;
    plan.blocksize = std::max(1, blocksize);
    std::size_t records = kHeaders + lists.size(), longest = 1;
    for (const RelList& list : lists) {
        // Each block takes a record for its header and each entry one of its own, so 17 entries in
        // blocks of 8 need 3 + 17 = 20 records.
        records += blocks(list.size(), plan.blocksize) + list.size();
        longest = std::max(longest, list.size());
    }
    // One block for each list saves block headers. Thirty lists of 1000 entries in blocks of 8
    // need 32 + 30 * (125 + 1000) = 33782 records, too many; in blocks of 1000 they need 32 + 30 *
    // 1001 = 30062. The size is capped because a block's count is a 16-bit number.
    if (records > static_cast<std::size_t>(kMaxRelRecords))
        plan.blocksize = static_cast<int>(
            std::min<std::size_t>(longest, std::numeric_limits<std::int16_t>::max()));
    // The records left after the headers and list heads. The inner minimum keeps the unsigned
    // subtraction from wrapping round when the heads alone use up the range.
    std::size_t room = static_cast<std::size_t>(kMaxRelRecords) -
                       std::min<std::size_t>(kHeaders + lists.size(), kMaxRelRecords);
    for (const RelList& list : lists) {
        // Whole blocks with their headers, then a header and what follows it.
        const std::size_t size = static_cast<std::size_t>(plan.blocksize);
        // With room for 20 records and blocks of 8, two full blocks take 18 and the 2 left hold a
        // header and one entry: 17 entries fit. A single record left over holds nothing, as a
        // header alone is of no use. Lists are served in order, so the later ones lose entries
        // first.
        const std::size_t full = room / (size + 1), rest = room % (size + 1);
        const std::size_t fits = std::min(list.size(), full * size + (rest > 0 ? rest - 1 : 0));
        room -= fits + blocks(fits, plan.blocksize);
        plan.kept.push_back(fits);
        plan.unkept += list.size() - fits;
    }
    return plan;
}

}  // namespace

bool writerelfile(const DatabaseModel& model, const Parts& out) {
    namespace rel = layout::rel;
    if (!model.lists) return true;
    const std::vector<RelList>& lists = *model.lists;
    const RelPlan plan = relplan(lists, model.relblocksize);
    const auto blocksize = static_cast<std::size_t>(plan.blocksize);
    const auto blocks = [&](std::size_t entries) { return (entries + blocksize - 1) / blocksize; };
    RecordWriter w(rel::kRecordLength, out);
    int header = w.add();
    w.byte(header, layout::work::kSignature, 'W');
    w.byte(header, layout::work::kType, rel::kType);
    w.stamp(header, layout::work::kStamp, model.stamp);
    int second = w.add();
    w.int16(second, rel::kLastList, static_cast<int>(lists.size()) - 1);
    // Each list's blocks follow the list heads, a list's after the list before's.
    int block = w.records() + static_cast<int>(lists.size()) + 1;
    // The heads are written before the blocks they point to, so the block numbers are worked out
    // in advance. With 3 lists the heads are records 3 to 5 and the first block is record 6. An
    // empty list keeps the pointer 0 and takes up no number. The loop that follows must add
    // exactly the records counted here.
    for (std::size_t i = 0; i < lists.size(); ++i) {
        const int head = w.add();
        if (plan.kept[i] > 0) w.int16(head, rel::kFirstBlock, block);
        block += static_cast<int>(plan.kept[i] + blocks(plan.kept[i]));
    }
    for (std::size_t i = 0; i < lists.size(); ++i) {
        const RelList& list = lists[i];
        for (std::size_t start = 0; start < plan.kept[i]; start += blocksize) {
            int count = static_cast<int>(std::min(plan.kept[i] - start, blocksize));
            block = w.add();
            // Blocks of a list stand one after another: a block at record 6 with 8 entries in 7 to
            // 14 is followed by one at 15, which is 6 + 8 + 1. The last block keeps 0. The block's
            // header is filled before its entries are added, since a later add() may give away the
            // part it is in.
            if (start + blocksize < plan.kept[i]) w.int16(block, rel::kNextBlock, block + count + 1);
            w.int16(block, rel::kBlockCount, count);
            for (int k = 0; k < count; ++k) {
                int entry = w.add();
                w.int16(entry, rel::kRelIndiv, list[start + static_cast<std::size_t>(k)]);
            }
        }
    }
    return w.finish();
}

bool writesetuptable(const DatabaseModel& model, const Parts& out) {
    namespace setup = layout::setup;
    if (model.setups.empty()) return true;
    RecordWriter w(setup::kRecordLength, out);
    // All records are made first and filled afterwards in whatever order the setups come, which
    // needs the whole table to fit into one part of the writer.
    for (int r = 0; r < writerlayout::kSetups + 2; ++r) w.add();
    for (const PrinterSetup& s : model.setups) {
        // Numbers outside the table are passed over. Setup 1 goes to record 3, and of two setups
        // with the same number the later one overwrites the earlier.
        if (s.number < 1 || s.number > writerlayout::kSetups) continue;
        int r = s.number + 2;
        w.text(r, setup::kTag, "PRINT", setup::kTagLength);
        w.byte(r, setup::kPrinterByte, s.printer);
        w.byte(r, setup::kWidth, s.width);
        w.byte(r, setup::kLength, s.length);
        for (std::size_t k = 0; k < s.control.size(); ++k) {
            const setup::Slot& slot = setup::kControlStrings[k];
            w.text(r, slot.offset, s.control[k], slot.length, static_cast<char>(setup::kFiller));
        }
    }
    return w.finish();
}

// Only too many individuals stop the writing altogether; an empty string means the model can be
// written. Marriages, places and list entries beyond their limits are dropped by the plans and
// reported by unkeptparts.
std::string modelproblem(const DatabaseModel& model) {
    if (static_cast<int>(model.individuals.size()) > kMaxIndividuals) {
        return "more than " + std::to_string(kMaxIndividuals) + " individuals";
    }
    return {};
}

// Uses the same plans as the writers, so what it reports is what the files leave out. An empty
// result means that neither plan had to drop anything.
std::vector<std::string> unkeptparts(const DatabaseModel& model) {
    std::vector<std::string> unkept;
    const MiscPlan misc = miscplan(model);
    const auto places =
        std::count_if(model.individuals.begin(), model.individuals.end(),
                      [](const Individual& ind) { return !ind.birthplace.empty(); });
    const std::string miscreach = " not kept: the MISC file's pointers reach " +
                                  std::to_string(kMaxMiscPointer) + " records, and the tree has " +
                                  std::to_string(model.marriages.size()) + " marriages and " +
                                  std::to_string(places) + " birth places";
    if (misc.unkeptmarriages > 0)
        unkept.push_back(std::to_string(misc.unkeptmarriages) + " marriages" + miscreach);
    if (misc.unkeptplaces > 0)
        unkept.push_back(std::to_string(misc.unkeptplaces) + " birth places" + miscreach);
    if (model.lists) {
        const RelPlan rel = relplan(*model.lists, model.relblocksize);
        if (rel.unkept > 0)
            unkept.push_back(std::to_string(rel.unkept) +
                             " entries of the relative lists not kept: a relative work file "
                             "reaches " +
                             std::to_string(kMaxRelRecords) + " records");
    }
    return unkept;
}

namespace {

bool basecharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

}  // namespace

bool validbasename(std::string_view base) {
    return !base.empty() && base.size() <= kMaxBaseLength && std::all_of(base.begin(), base.end(), basecharacter);
}

std::string basenamefrom(std::string_view gedcompath) {
    std::string base;
    for (char c : std::filesystem::path(gedcompath).stem().string()) {
        // Letters are made capital before the check, and characters that fail it are dropped
        // rather than replaced: "my tree.ged" gives "MYTREE", as far as kMaxBaseLength allows. A
        // name with nothing left becomes "GEDCOM".
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (basecharacter(c) && base.size() < kMaxBaseLength) base += c;
    }
    return base.empty() ? "GEDCOM" : base;
}

// The printer setup table keeps its own name, as it is not named after the database.
void namefiles(FileNames& files, std::string_view base) {
    const std::string b(base);
    files.name = b + ".NAM";
    files.misc = b + ".MSC";
    files.index = b + ".IDX";
    files.select = b + ".SEL";
    files.rel = b + ".REL";
}

std::vector<FileMaker> filemakers(const DatabaseModel& model) {
    std::vector<FileMaker> makers{{model.files.name, writenamefile},
                                  {model.files.misc, writemiscfile},
                                  {model.files.index, writeindexfile}};
    // The optional files are listed only when the model has their data. Their makers succeed
    // without giving any bytes otherwise, which would leave an empty file behind.
    if (model.selection) makers.push_back({model.files.select, writeselectfile});
    if (model.lists) makers.push_back({model.files.rel, writerelfile});
    if (!model.setups.empty()) makers.push_back({model.files.setup, writesetuptable});
    return makers;
}

Bytes filebytes(const DatabaseModel& model, MakeFile make) {
    Bytes bytes;
    // This sink accepts every part, so the maker's result needs no check. The parts are appended
    // in the order given, which is file order.
    make(model, [&](std::string_view part) {
        bytes.insert(bytes.end(), part.begin(), part.end());
        return true;
    });
    return bytes;
}

Bytes namefilebytes(const DatabaseModel& model) { return filebytes(model, writenamefile); }
Bytes miscfilebytes(const DatabaseModel& model) { return filebytes(model, writemiscfile); }
Bytes indexfilebytes(const DatabaseModel& model) { return filebytes(model, writeindexfile); }
Bytes selectfilebytes(const DatabaseModel& model) { return filebytes(model, writeselectfile); }
Bytes relfilebytes(const DatabaseModel& model) { return filebytes(model, writerelfile); }
Bytes setuptablebytes(const DatabaseModel& model) { return filebytes(model, writesetuptable); }

std::vector<DatabaseFile> databasefiles(const DatabaseModel& model) {
    std::vector<DatabaseFile> files;
    for (const FileMaker& f : filemakers(model)) files.push_back({f.name, filebytes(model, f.make)});
    return files;
}

bool writedatabase(const DatabaseModel& model, platform::FileSystem& files, std::string& error) {
    error = modelproblem(model);
    if (!error.empty()) return false;
    for (const FileMaker& f : filemakers(model)) {
        std::unique_ptr<platform::OutputChannel> out = files.openoutput(f.name);
        bool written = out && f.make(model, [&](std::string_view part) { return out->write(part); });
        // The channel is closed even after a failed write, and a failure on closing counts too.
        // This must come before `written` is tested. The first failure ends the loop, with `error`
        // naming the file; files finished before it are not undone here.
        if (out && !out->close()) written = false;
        if (!written) {
            error = "cannot write " + f.name;
            return false;
        }
    }
    return true;
}

}  // namespace ttafel::gedcom
