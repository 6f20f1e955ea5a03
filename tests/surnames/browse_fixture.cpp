/*
 * Builds the files and the in-memory table that the browse tests work on, and records what the
 * screen showed. writeplaintable derives people and entries from one count and passes them to
 * writedatabase and settable; tests needing special values call those two directly, and their
 * entries must refer to people by position, counted from 1. ScreenLog copies the console and the
 * tone count at each key wait, and its queries read those copies by wait index, from 0.
 */
#include "surnames/browse_fixture.h"

#include <fstream>
#include <iterator>

#include "database/record_layouts.h"
#include "platform/text.h"

namespace ttafel::testing {

namespace {

namespace name = database::layout::name;
namespace misc = database::layout::misc;

// Goes into both files so that their stamps agree; the copies take six characters and leave out
// the terminating zero.
constexpr char kStamp[] = "STAMP1";

void writefile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

void writedatabase(TestProgram& t, const std::vector<Person>& people) {
    // The extra record is the header at index 0, so individual n starts at n * kRecordLength and
    // comes from people[n - 1].
    std::vector<std::uint8_t> names((people.size() + 1) * name::kRecordLength);
    // The pattern wraps at 256: byte 36 gets 255 and byte 37 gets 6. It must come first, because
    // the fields set below overwrite it.
    for (std::size_t i = 0; i < names.size(); ++i) names[i] = static_cast<std::uint8_t>(i * 7 + 3);
    names[name::kSignature] = 'N';
    putint16(&names[name::kIndivCount], static_cast<std::int16_t>(people.size()));
    std::copy_n(kStamp, 6, &names[name::kStamp]);
    for (std::size_t n = 1; n <= people.size(); ++n) {
        const Person& p = people[n - 1];
        std::uint8_t* rec = &names[n * name::kRecordLength];
        putint16(rec + name::kPlacePtr, 0);
        putint16(rec + name::kMarrPtr, 0);
        rec[name::kIntFlags] = static_cast<std::uint8_t>(p.intflags);
        rec[name::kSex] = 'M';
        putint16(rec + name::kYear, static_cast<std::int16_t>(p.year));
        const std::string surname = fitted(p.surname, name::kSurnameLength);
        std::copy(surname.begin(), surname.end(), rec + name::kSurname);
    }
    writefile(t.path("DEMO.NAM"), names);

    std::vector<std::uint8_t> miscs(misc::kRecordLength, ' ');
    miscs[misc::kSignature] = 'M';
    std::copy_n(kStamp, 6, &miscs[misc::kStamp]);
    writefile(t.path("DEMO.MSC"), miscs);
}

void settable(TestProgram& t, const std::vector<Entry>& entries) {
    auto& table = t.prog.table;
    // Entries are numbered from 1, so slot 0 stays zero and three more zeroed slots follow the
    // last entry.
    const std::size_t size = entries.size() + 4;
    for (auto* v : {&table.earlyindiv, &table.lateindiv, &table.RCNT, &table.tflags, &table.sdxkey,
                    &table.seq}) {
        v->assign(size, 0);
    }
    table.NS = static_cast<int>(entries.size());
    for (int i = 1; i <= table.NS; ++i) {
        const Entry& e = entries[static_cast<std::size_t>(i - 1)];
        table.earlyindiv[i] = static_cast<std::int16_t>(e.early);
        table.lateindiv[i] = static_cast<std::int16_t>(e.late);
        table.RCNT[i] = static_cast<std::int16_t>(e.rcnt);
        table.tflags[i] = static_cast<std::int16_t>(e.tflags);
        table.sdxkey[i] = static_cast<std::int16_t>(e.sdxkey);
        table.seq[i] = static_cast<std::int16_t>(i);
    }
}

void writeplaintable(TestProgram& t, int n) {
    std::vector<Person> people;
    std::vector<Entry> entries;
    for (int i = 1; i <= n; ++i) {
        people.push_back({"SURNAME" + rightaligned(std::to_string(i), 2, '0'), 1800 + i, 0});
        entries.push_back({i, i, i, 0, 19560});
    }
    writedatabase(t, people);
    settable(t, entries);
}

std::vector<std::uint8_t> namefilebytes(const TestProgram& t) {
    std::ifstream in(t.path("DEMO.NAM"), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void typeeach(TestProgram& t, const std::vector<std::string>& keys) {
    for (const std::string& k : keys) t.typekeys({k});
}

std::size_t intflagsoffset(int n) {
    return static_cast<std::size_t>(n) * name::kRecordLength + name::kIntFlags;
}

ScreenLog::ScreenLog(TestProgram& t) : t_(t) {
    // The callback keeps this object's address and replaces any earlier onwait, so the log must
    // stay in place and outlive the run.
    t.keyboard.onwait = [this] {
        screens_.push_back(t_.prog.console);
        tones_.push_back(t_.tone.sounds.size());
    };
}

// Stops at the last column, so a range running past the edge gives a shorter string.
std::string ScreenLog::textat(std::size_t k, int row, int col, int len) const {
    std::string out;
    for (int c = col; c < col + len && c <= platform::kColumns; ++c) {
        out += static_cast<char>(screens_.at(k).charat(row, c));
    }
    return out;
}

// Turns the cell's attribute back into the lowest pair number that produces it, or 0 if none does.
// Pairs with equal colours cannot be told apart, and the colours come from the block as it is now,
// not as it was at wait k.
int ScreenLog::pairat(std::size_t k, int row, int col) const {
    const int attr = screens_.at(k).attrat(row, col);
    const auto& block = t_.prog.block;
    for (int n = 1; n <= 11; ++n) {
        if (platform::attrof(block.fgcolor[n], block.bgcolor[n]) == attr) return n;
    }
    return 0;
}

bool ScreenLog::statusshowed(std::string_view text) const {
    for (std::size_t k = 0; k < size(); ++k) {
        if (statusline(k).find(text) != std::string::npos) return true;
    }
    return false;
}

}  // namespace ttafel::testing
