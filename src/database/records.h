#pragma once
// Record access to the open database and work files. Every read answers
// nothing (std::nullopt) for a record the file does not hold whole, for a
// number that designates no such record, or for a file that is not open, so
// callers never see bytes from outside a record. A read that fails, rather
// than finding the record missing, is kept in DatabaseFiles::unreadable, which
// is why the reads take the files as they change them.
#include <algorithm>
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

// Where a record's bytes are: in a copy of its own, or in place in the
// memory of the open file, valid until the next write or close of that file.
template <int Length>
struct OwnBytes {
    std::array<std::uint8_t, Length> bytes{};
    const std::uint8_t* data() const { return bytes.data(); }
};
template <int Length>
class BytesInPlace {
  public:
    explicit BytesInPlace(const std::uint8_t* at) : at_(at) {}
    // The bytes of a copy, valid as long as the copy.
    BytesInPlace(const OwnBytes<Length>& copy) : at_(copy.data()) {}
    const std::uint8_t* data() const { return at_; }

  private:
    const std::uint8_t* at_;
};

// One fixed-length record, every byte as the file holds it.
template <int Length, typename Bytes = OwnBytes<Length>>
struct Record : Bytes {
    using Bytes::Bytes;
    int byteat(int offset) const { return this->data()[offset]; }
    int int16at(int offset) const { return getint16(this->data() + offset); }
    std::string textat(int offset, int width) const { return std::string(viewat(offset, width)); }
    // The same bytes without a copy; valid as long as the bytes are.
    std::string_view viewat(int offset, int width) const {
        return {reinterpret_cast<const char*>(this->data()) + offset,
                static_cast<std::size_t>(width)};
    }
};
template <int Length>
using RecordView = Record<Length, BytesInPlace<Length>>;

// Record r of `file`, whole, in place; a read that fails, rather than finding
// the record missing, also sets `failed`.
template <int Length, typename V = RecordView<Length>>
std::optional<V> viewrecord(platform::RecordFile* file, std::int64_t r, bool* failed = nullptr) {
    if (!file || file->reclen() != Length || r < 1) return std::nullopt;
    const auto held = file->view(r);
    if (!held && failed) *failed = true;
    if (!held || held->size() != static_cast<std::size_t>(Length)) return std::nullopt;
    return V(held->data());
}

// The same as a copy of type R (Record<Length> or a kind of it).
template <int Length, typename R = Record<Length>>
std::optional<R> readrecord(platform::RecordFile* file, std::int64_t r, bool* failed = nullptr) {
    const auto view = viewrecord<Length>(file, r, failed);
    if (!view) return std::nullopt;
    std::optional<R> rec;
    std::copy_n(view->data(), Length, rec.emplace().bytes.begin());
    return rec;
}

// An individual's NAME record. The spans this program does not read travel
// along unchanged, so a record written back keeps them.
template <typename Bytes>
struct NameFields : Record<layout::name::kRecordLength, Bytes> {
    using Record<layout::name::kRecordLength, Bytes>::Record;
    std::string surname() const {
        return this->textat(layout::name::kSurname, layout::name::kSurnameLength);
    }
    std::string_view surnameview() const {
        return this->viewat(layout::name::kSurname, layout::name::kSurnameLength);
    }
    char sex() const { return static_cast<char>(this->byteat(layout::name::kSex)); }
    bool female() const { return sex() == 'F'; }
    int year() const { return this->int16at(layout::name::kYear); }
    int intflags() const { return this->byteat(layout::name::kIntFlags); }
    bool keepownsurname() const { return (intflags() & layout::name::kKeepOwnSurname) != 0; }
    int placeptr() const { return this->int16at(layout::name::kPlacePtr); }
    int marrptr() const { return this->int16at(layout::name::kMarrPtr); }
    void setintflags(int flags) {
        this->bytes[layout::name::kIntFlags] = static_cast<std::uint8_t>(flags & 0xFF);
    }
};
using NameRecord = NameFields<OwnBytes<layout::name::kRecordLength>>;
using NameView = NameFields<BytesInPlace<layout::name::kRecordLength>>;

// A MISC record designated by a MISC pointer: a marriage or a place record.
template <typename Bytes>
struct MiscFields : Record<layout::misc::kRecordLength, Bytes> {
    using Record<layout::misc::kRecordLength, Bytes>::Record;
    int spouse1() const { return this->int16at(layout::misc::kSpouse1); }
    int spouse2() const { return this->int16at(layout::misc::kSpouse2); }
    // The other spouse of individual n in a marriage record.
    int spouseof(int n) const { return spouse1() == n ? spouse2() : spouse1(); }
    std::string placetext() const {
        return this->textat(layout::misc::kPlaceText, layout::misc::kPlaceLength);
    }
    std::string_view placeview() const {
        return this->viewat(layout::misc::kPlaceText, layout::misc::kPlaceLength);
    }
    bool hasplace() const { return this->byteat(layout::misc::kPlaceText) != ' '; }
};
using MiscRecord = MiscFields<OwnBytes<layout::misc::kRecordLength>>;
using MiscView = MiscFields<BytesInPlace<layout::misc::kRecordLength>>;

using RelRecord = Record<layout::rel::kRecordLength>;
using SelectRecord = Record<layout::select::kRecordLength>;

// True when the six stamp bytes at `stamp` are the open NAME file's: the file
// they come from belongs to the same database.
bool samedatabase(const DatabaseFiles& db, const std::uint8_t* stamp);

// Individual n (NAME record n + 1), for 1 <= n <= indivcount: a copy, and
// the record in place, valid until the next write or close of the NAME file.
std::optional<NameRecord> readindividual(DatabaseFiles& db, int n);
std::optional<NameView> viewindividual(DatabaseFiles& db, int n);

// Reads individual n's record from the NAME file itself under a lock on the
// record, lets `change` alter it and writes it back whole; it is on the disk
// when this returns true. What another program wrote into the record before is
// kept. Nothing is written for a number outside 1 to indivcount, nor when the
// record cannot be read whole.
bool updateindividual(DatabaseFiles& db, int n, const std::function<void(NameRecord&)>& change);

// The MISC record a pointer p >= 1 designates (record p + 1). Pointers of 0 or
// less designate none. A copy, and in place as for an individual.
std::optional<MiscRecord> readmisc(DatabaseFiles& db, int pointer);
std::optional<MiscView> viewmisc(DatabaseFiles& db, int pointer);

// INDEX entry j (1 <= j <= entrycount): an individual number, which the caller
// still has to check against indivcount.
std::optional<int> readindexentry(DatabaseFiles& db, int j);

std::optional<RelRecord> readrelrecord(DatabaseFiles& db, int r);
std::optional<SelectRecord> readselectrecord(DatabaseFiles& db, int r);

}  // namespace ttafel::database
