#pragma once
// Record access to the open database and work files. Every read answers
// nothing (std::nullopt) for a record the file does not hold whole, for a
// number that designates no such record, or for a file that is not open, so
// callers never see bytes from outside a record. A read that fails is
// remembered in DatabaseFiles::unreadable.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "database/database_state.h"
#include "database/record_layouts.h"
#include "platform/text.h"

namespace ttafel::database {

// One fixed-length record, every byte as the file holds it.
template <int Length>
struct Record {
    std::array<std::uint8_t, Length> bytes{};

    int byteat(int offset) const { return bytes[static_cast<std::size_t>(offset)]; }
    int int16at(int offset) const { return getint16(bytes.data() + offset); }
    std::string textat(int offset, int width) const { return std::string(viewat(offset, width)); }
    // The same bytes without a copy; valid as long as this record.
    std::string_view viewat(int offset, int width) const {
        return {reinterpret_cast<const char*>(bytes.data()) + offset,
                static_cast<std::size_t>(width)};
    }
};

// Record r of `file`, read whole, as a record of type R (Record<Length> or a
// kind of it), read in place. A read that fails, rather than finding the
// record missing, also sets `failed`.
template <int Length, typename R = Record<Length>>
std::optional<R> readrecord(platform::RecordFile* file, std::int64_t r, bool* failed = nullptr) {
    std::optional<R> rec;
    if (!file || file->reclen() != Length || r < 1) return rec;
    const int held = file->read(r, rec.emplace().bytes);
    if (held < 0 && failed) *failed = true;
    if (held != Length) rec.reset();
    return rec;
}

// An individual's NAME record. The spans this program does not read travel
// along unchanged, so a record written back keeps them.
struct NameRecord : Record<layout::name::kRecordLength> {
    std::string surname() const {
        return textat(layout::name::kSurname, layout::name::kSurnameLength);
    }
    std::string_view surnameview() const {
        return viewat(layout::name::kSurname, layout::name::kSurnameLength);
    }
    char sex() const { return static_cast<char>(byteat(layout::name::kSex)); }
    bool female() const { return sex() == 'F'; }
    int year() const { return int16at(layout::name::kYear); }
    int intflags() const { return byteat(layout::name::kIntFlags); }
    bool keepownsurname() const { return (intflags() & layout::name::kKeepOwnSurname) != 0; }
    int placeptr() const { return int16at(layout::name::kPlacePtr); }
    int marrptr() const { return int16at(layout::name::kMarrPtr); }
    void setintflags(int flags) {
        bytes[layout::name::kIntFlags] = static_cast<std::uint8_t>(flags & 0xFF);
    }
};

// A MISC record designated by a MISC pointer: a marriage or a place record.
struct MiscRecord : Record<layout::misc::kRecordLength> {
    int spouse1() const { return int16at(layout::misc::kSpouse1); }
    int spouse2() const { return int16at(layout::misc::kSpouse2); }
    // The other spouse of individual n in a marriage record.
    int spouseof(int n) const { return spouse1() == n ? spouse2() : spouse1(); }
    std::string placetext() const {
        return textat(layout::misc::kPlaceText, layout::misc::kPlaceLength);
    }
    std::string_view placeview() const {
        return viewat(layout::misc::kPlaceText, layout::misc::kPlaceLength);
    }
    bool hasplace() const { return byteat(layout::misc::kPlaceText) != ' '; }
};

using RelRecord = Record<layout::rel::kRecordLength>;
using SelectRecord = Record<layout::select::kRecordLength>;

// True when the six stamp bytes at `stamp` are the open NAME file's: the file
// they come from belongs to the same database.
bool samedatabase(const DatabaseFiles& db, const std::uint8_t* stamp);

// Individual n (NAME record n + 1), for 1 <= n <= indivcount.
std::optional<NameRecord> readindividual(const DatabaseFiles& db, int n);

// Reads individual n's record from the NAME file itself under a lock on the
// record, lets `change` alter it and writes it back whole; it is on the disk
// when this returns true. What another program wrote into the record before is
// kept. Nothing is written for a number outside 1 to indivcount, nor when the
// record cannot be read whole.
bool updateindividual(DatabaseFiles& db, int n, const std::function<void(NameRecord&)>& change);

// The MISC record a pointer p >= 1 designates (record p + 1). Pointers of 0 or
// less designate none.
std::optional<MiscRecord> readmisc(const DatabaseFiles& db, int pointer);

// INDEX entry j (1 <= j <= entrycount): an individual number, which the caller
// still has to check against indivcount.
std::optional<int> readindexentry(const DatabaseFiles& db, int j);

std::optional<RelRecord> readrelrecord(const DatabaseFiles& db, int r);
std::optional<SelectRecord> readselectrecord(const DatabaseFiles& db, int r);

}  // namespace ttafel::database
