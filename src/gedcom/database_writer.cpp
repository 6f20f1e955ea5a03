#include "gedcom/database_writer.h"

#include <algorithm>
#include <filesystem>

#include "database/record_layouts.h"
#include "gedcom/lines.h"
#include "gedcom/writer_layout.h"
#include "platform/text.h"

namespace ttafel::gedcom {

namespace layout = database::layout;

namespace {

// A file under construction: records of one length, numbered from 1.
class RecordWriter {
public:
    explicit RecordWriter(int reclen) : reclen_(reclen) {}
    // Starts a new zero-filled record and returns its number.
    int add() {
        bytes_.resize(bytes_.size() + static_cast<std::size_t>(reclen_), 0);
        return records();
    }
    int records() const { return static_cast<int>(bytes_.size()) / reclen_; }
    std::uint8_t* at(int r, int offset) {
        return bytes_.data() + static_cast<std::size_t>((r - 1) * reclen_ + offset);
    }
    void byte(int r, int offset, int value) { *at(r, offset) = static_cast<std::uint8_t>(value); }
    void int16(int r, int offset, int value) { putint16(at(r, offset), static_cast<std::int16_t>(value)); }
    void text(int r, int offset, std::string_view s, int width, char pad = ' ') {
        std::uint8_t* p = at(r, offset);
        for (int i = 0; i < width; ++i) {
            p[i] = static_cast<std::uint8_t>(i < static_cast<int>(s.size()) ? s[static_cast<std::size_t>(i)] : pad);
        }
    }
    void stamp(int r, int offset, const std::array<std::uint8_t, 6>& stamp) {
        std::copy(stamp.begin(), stamp.end(), at(r, offset));
    }
    Bytes take() { return std::move(bytes_); }

private:
    int reclen_;
    Bytes bytes_;
};

const Individual* individual(const DatabaseModel& model, int n) {
    if (n < 1 || n > static_cast<int>(model.individuals.size())) return nullptr;
    return &model.individuals[static_cast<std::size_t>(n - 1)];
}

}  // namespace

MiscPointers miscpointers(const DatabaseModel& model) {
    MiscPointers ptrs;
    int next = static_cast<int>(model.marriages.size());
    for (const Individual& ind : model.individuals) {
        ptrs.marrptr.push_back(ind.marriage);
        ptrs.placeptr.push_back(ind.birthplace.empty() ? 0 : ++next);
    }
    return ptrs;
}

std::string indexsurname(const DatabaseModel& model, int n) {
    const Individual* ind = individual(model, n);
    if (!ind) return {};
    std::string own = fitted(ind->surname, layout::name::kSurnameLength);
    bool keepown = (ind->intflags & layout::name::kKeepOwnSurname) != 0;
    if (!model.marriedindex || ind->sex != 'F' || keepown || ind->marriage < 1 ||
        ind->marriage > static_cast<int>(model.marriages.size())) {
        return own;
    }
    const Marriage& m = model.marriages[static_cast<std::size_t>(ind->marriage - 1)];
    const Individual* spouse = individual(model, m.spouse1 == n ? m.spouse2 : m.spouse1);
    return spouse ? fitted(spouse->surname, layout::name::kSurnameLength) : own;
}

std::vector<int> indexorder(const DatabaseModel& model) {
    int count = static_cast<int>(model.individuals.size());
    std::vector<std::string> surnames(static_cast<std::size_t>(count) + 1);
    for (int n = 1; n <= count; ++n) surnames[static_cast<std::size_t>(n)] = indexsurname(model, n);
    auto compare = [&](int a, int b, int field) {
        const Individual& x = *individual(model, a);
        const Individual& y = *individual(model, b);
        switch (field) {
            case layout::index::kSurnameField:
                return surnames[static_cast<std::size_t>(a)].compare(surnames[static_cast<std::size_t>(b)]);
            case writerlayout::kSortGiven: return x.given.compare(y.given);
            case writerlayout::kSortYear: return x.year - y.year;
            default: return 0;
        }
    };
    // The first key's prefix, which orders most pairs without a look at the texts.
    auto prefix = [&](int n) -> std::uint64_t {
        if (model.sortkeys.empty()) return 0;
        const Individual& x = *individual(model, n);
        switch (model.sortkeys.front()) {
            case layout::index::kSurnameField: return textprefix(surnames[static_cast<std::size_t>(n)]);
            case writerlayout::kSortGiven: return textprefix(x.given);
            case writerlayout::kSortYear: return static_cast<std::uint64_t>(x.year + 32768);
            default: return 0;
        }
    };
    struct Entry {
        std::uint64_t prefix;
        int n;
    };
    std::vector<Entry> entries(static_cast<std::size_t>(count));
    for (int n = 1; n <= count; ++n) entries[static_cast<std::size_t>(n - 1)] = {prefix(n), n};
    std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        for (int field : model.sortkeys) {
            int c = compare(a.n, b.n, field);
            if (c != 0) return c < 0;
        }
        return false;
    });
    std::vector<int> order(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < entries.size(); ++i) order[i] = entries[i].n;
    return order;
}

Bytes namefilebytes(const DatabaseModel& model) {
    namespace name = layout::name;
    RecordWriter w(name::kRecordLength);
    int header = w.add();
    w.byte(header, name::kSignature, 'N');
    w.int16(header, name::kIndivCount, static_cast<int>(model.individuals.size()));
    w.stamp(header, name::kStamp, model.stamp);
    MiscPointers ptrs = miscpointers(model);
    for (std::size_t i = 0; i < model.individuals.size(); ++i) {
        const Individual& ind = model.individuals[i];
        int r = w.add();
        w.int16(r, name::kPlacePtr, ptrs.placeptr[i]);
        w.int16(r, name::kMarrPtr, ptrs.marrptr[i]);
        w.byte(r, name::kIntFlags, ind.intflags);
        w.byte(r, name::kSex, ind.sex);
        w.int16(r, name::kYear, ind.year);
        w.text(r, name::kSurname, ind.surname, name::kSurnameLength);
        w.text(r, writerlayout::kGiven, ind.given, writerlayout::kGivenLength);
    }
    return w.take();
}

Bytes miscfilebytes(const DatabaseModel& model) {
    namespace misc = layout::misc;
    RecordWriter w(misc::kRecordLength);
    int header = w.add();
    w.byte(header, misc::kSignature, 'M');
    w.stamp(header, misc::kStamp, model.stamp);
    for (const Marriage& m : model.marriages) {
        int r = w.add();
        w.byte(r, writerlayout::kMiscKind, writerlayout::kMarriageKind);
        w.int16(r, misc::kSpouse1, m.spouse1);
        w.int16(r, misc::kSpouse2, m.spouse2);
    }
    for (const Individual& ind : model.individuals) {
        if (ind.birthplace.empty()) continue;
        int r = w.add();
        w.byte(r, writerlayout::kMiscKind, writerlayout::kPlaceKind);
        w.text(r, misc::kPlaceText, ind.birthplace, misc::kPlaceLength);
    }
    return w.take();
}

Bytes indexfilebytes(const DatabaseModel& model) {
    namespace index = layout::index;
    int keys = std::min<int>(static_cast<int>(model.sortkeys.size()), index::kMaxSortKeys);
    int length = index::kMinHeaderLength + 2 * keys;
    Bytes bytes(static_cast<std::size_t>(length), 0);
    bytes[index::kSignature] = 'X';
    bytes[index::kHdrByte] = static_cast<std::uint8_t>(length | (model.marriedindex ? index::kMarriedFlag : 0));
    std::copy(model.stamp.begin(), model.stamp.end(), bytes.begin() + index::kStamp);
    putint16(bytes.data() + index::kEntryCount, static_cast<std::int16_t>(model.individuals.size()));
    for (int k = 0; k < keys; ++k) {
        bytes[static_cast<std::size_t>(index::kSortKeys + 2 * k + 1)] =
            static_cast<std::uint8_t>(model.sortkeys[static_cast<std::size_t>(k)]);
    }
    for (int n : indexorder(model)) {
        std::uint8_t entry[2];
        putint16(entry, static_cast<std::int16_t>(n));
        bytes.insert(bytes.end(), entry, entry + 2);
    }
    return bytes;
}

Bytes selectfilebytes(const DatabaseModel& model) {
    namespace sel = layout::select;
    if (!model.selection) return {};
    const std::vector<std::uint8_t>& flags = *model.selection;
    RecordWriter w(sel::kRecordLength);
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
        if (i % sel::kBytesPerRecord == 0) w.add();
        w.byte(w.records(), static_cast<int>(i % sel::kBytesPerRecord), flags[i]);
    }
    return w.take();
}

Bytes relfilebytes(const DatabaseModel& model) {
    namespace rel = layout::rel;
    if (!model.lists) return {};
    const std::vector<RelList>& lists = *model.lists;
    RecordWriter w(rel::kRecordLength);
    int header = w.add();
    w.byte(header, layout::work::kSignature, 'W');
    w.byte(header, layout::work::kType, rel::kType);
    w.stamp(header, layout::work::kStamp, model.stamp);
    int second = w.add();
    w.int16(second, rel::kLastList, static_cast<int>(lists.size()) - 1);
    for (std::size_t i = 0; i < lists.size(); ++i) w.add();
    int blocksize = std::max(1, model.relblocksize);
    for (std::size_t i = 0; i < lists.size(); ++i) {
        int head = static_cast<int>(i) + 3;
        int previous = 0;  // the block header that still needs its nextblock
        const RelList& list = lists[i];
        for (std::size_t start = 0; start < list.size(); start += static_cast<std::size_t>(blocksize)) {
            int count = static_cast<int>(std::min(list.size() - start, static_cast<std::size_t>(blocksize)));
            int block = w.add();
            if (previous == 0) {
                w.int16(head, rel::kFirstBlock, block);
            } else {
                w.int16(previous, rel::kNextBlock, block);
            }
            w.int16(block, rel::kBlockCount, count);
            for (int k = 0; k < count; ++k) {
                int entry = w.add();
                w.int16(entry, rel::kRelIndiv, list[start + static_cast<std::size_t>(k)]);
            }
            previous = block;
        }
    }
    return w.take();
}

Bytes setuptablebytes(const DatabaseModel& model) {
    namespace setup = layout::setup;
    if (model.setups.empty()) return {};
    RecordWriter w(setup::kRecordLength);
    for (int r = 0; r < writerlayout::kSetups + 2; ++r) w.add();
    for (const PrinterSetup& s : model.setups) {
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
    return w.take();
}

std::string modelproblem(const DatabaseModel& model) {
    if (static_cast<int>(model.individuals.size()) > kMaxIndividuals) {
        return "more than " + std::to_string(kMaxIndividuals) + " individuals";
    }
    MiscPointers ptrs = miscpointers(model);
    int last = static_cast<int>(model.marriages.size());
    for (int p : ptrs.placeptr) last = std::max(last, p);
    if (last > kMaxMiscPointer) {
        return "more than " + std::to_string(kMaxMiscPointer) + " marriage and place records";
    }
    return {};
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
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (basecharacter(c) && base.size() < kMaxBaseLength) base += c;
    }
    return base.empty() ? "GEDCOM" : base;
}

void namefiles(FileNames& files, std::string_view base) {
    const std::string b(base);
    files.name = b + ".NAM";
    files.misc = b + ".MSC";
    files.index = b + ".IDX";
    files.select = b + ".SEL";
    files.rel = b + ".REL";
}

bool eachdatabasefile(const DatabaseModel& model, const std::function<bool(DatabaseFile&)>& write) {
    const auto made = [&](const std::string& name, Bytes (*bytesof)(const DatabaseModel&)) {
        DatabaseFile file{name, bytesof(model)};
        return write(file);
    };
    if (!made(model.files.name, namefilebytes) || !made(model.files.misc, miscfilebytes) ||
        !made(model.files.index, indexfilebytes))
        return false;
    if (model.selection && !made(model.files.select, selectfilebytes)) return false;
    if (model.lists && !made(model.files.rel, relfilebytes)) return false;
    if (!model.setups.empty() && !made(model.files.setup, setuptablebytes)) return false;
    return true;
}

std::vector<DatabaseFile> databasefiles(const DatabaseModel& model) {
    std::vector<DatabaseFile> files;
    eachdatabasefile(model, [&](DatabaseFile& f) {
        files.push_back(std::move(f));
        return true;
    });
    return files;
}

bool writedatabase(const DatabaseModel& model, platform::FileSystem& files, std::string& error) {
    error = modelproblem(model);
    if (!error.empty()) return false;
    return eachdatabasefile(model, [&](DatabaseFile& f) {
        std::unique_ptr<platform::OutputChannel> out = files.openoutput(f.name);
        const std::string_view bytes(reinterpret_cast<const char*>(f.bytes.data()), f.bytes.size());
        bool written = out && out->write(bytes);
        if (out && !out->close()) written = false;
        if (!written) error = "cannot write " + f.name;
        return written;
    });
}

}  // namespace ttafel::gedcom
