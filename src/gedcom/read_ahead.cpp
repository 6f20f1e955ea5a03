#include "gedcom/read_ahead.h"

#include <algorithm>
#include <cassert>
#include <exception>
#include <new>
#include <utility>

#include "platform/heap.h"

namespace ttafel::gedcom {

namespace {

// What went wrong on a reading thread, as the import tells it.
std::string failuretext(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        return "not enough memory to read the file";
    } catch (const std::exception& e) {
        return std::string(kUnreadable) + " (" + e.what() + ")";
    } catch (...) {
    }
    return std::string(kUnreadable);
}

}  // namespace

void ReadAhead::Batch::clear() {
    text.clear();
    entries.clear();
    pointers.clear();
    members.clear();
    reports.clear();
    waiting.clear();
    waitingtexts.clear();
    reading = {};
    last = false;
}

ReadAhead::Batch::Span ReadAhead::Batch::keep(std::string_view bytes) {
    const Span span{static_cast<std::uint32_t>(text.size()), static_cast<std::uint32_t>(bytes.size())};
    text += bytes;
    return span;
}

bool ReadAhead::Scratch::read(GedcomReader& reader, IndividualReader& individuals) {
    if (!reader.nextrecord(lines)) return false;
    ReadRecord& r = record;
    r = {};
    // The texts' bytes are judged as joined: a character may be split by CONC.
    if (!isascii(reader.recordtexts()))
        for (const GedcomLine& line : lines) r.textbytes.add(line.value, line.number);
    const GedcomLine& first = lines[0];
    r.line = first.number;
    r.xref = first.xref;
    if (first.is("INDI")) {
        r.kind = ReadRecord::Kind::Individual;
        IndividualRecord& i = individual;
        individuals.read(lines, i);
        r.sex = i.individual.sex;
        r.year = i.individual.year;
        r.intflags = i.individual.intflags;
        r.surname = i.individual.surname;
        r.given = i.individual.given;
        r.birthplace = i.individual.birthplace;
        r.spouses = i.spouses;
        r.parents = i.parents;
        r.reports = i.reports;
        r.lostcharacters = i.lostcharacters;
        r.textswait = i.textswait;
        r.texts = &i.texts;
    } else if (first.is("FAM")) {
        r.kind = ReadRecord::Kind::Family;
        readfamily(lines, members);
        r.members = members;
    }
    return true;
}

bool ReadAhead::Batch::add(GedcomReader& reader, IndividualReader& individuals, Scratch& scratch) {
    if (!scratch.read(reader, individuals)) return false;
    ReadRecord& r = scratch.record;
    Entry& e = entries.emplace_back();
    e.kind = r.kind;
    e.line = r.line;
    e.textbytes = r.textbytes;
    e.xref = keep(r.xref);
    if (r.kind == ReadRecord::Kind::Individual) {
        e.sex = r.sex;
        e.year = r.year;
        e.intflags = r.intflags;
        e.surname = keep(r.surname);
        e.given = keep(r.given);
        e.birthplace = keep(r.birthplace);
        e.firstpointer = static_cast<std::uint32_t>(pointers.size());
        e.spouses = static_cast<std::uint32_t>(r.spouses.size());
        e.parents = static_cast<std::uint32_t>(r.parents.size());
        for (std::string_view p : r.spouses) pointers.push_back(keep(p));
        for (std::string_view p : r.parents) pointers.push_back(keep(p));
        e.firstreport = static_cast<std::uint32_t>(reports.size());
        e.reports = static_cast<std::uint32_t>(r.reports.size());
        for (std::string& report : r.reports) reports.push_back(std::move(report));
        e.lostcharacters = r.lostcharacters;
        e.textswait = r.textswait;
        if (r.textswait) {
            // Its views are of the record's texts, which the batch keeps.
            e.waiting = static_cast<std::uint32_t>(waiting.size());
            waiting.push_back(*r.texts);
            reader.taketexts(waitingtexts.emplace_back());
        }
    } else if (r.kind == ReadRecord::Kind::Family) {
        e.firstmember = static_cast<std::uint32_t>(members.size());
        e.members = static_cast<std::uint32_t>(r.members.size());
        for (const FamilyMember& m : r.members) members.push_back({m.role, m.line, keep(m.pointer)});
    }
    return true;
}

void ReadAhead::Batch::view(std::size_t n, ReadRecord& out, std::vector<std::string_view>& pointerviews,
                            std::vector<FamilyMember>& memberviews) {
    const Entry& e = entries[n];
    out = {};
    out.kind = e.kind;
    out.line = e.line;
    out.xref = textof(e.xref);
    out.textbytes = e.textbytes;
    if (e.kind == ReadRecord::Kind::Individual) {
        out.sex = e.sex;
        out.year = e.year;
        out.intflags = e.intflags;
        out.surname = textof(e.surname);
        out.given = textof(e.given);
        out.birthplace = textof(e.birthplace);
        pointerviews.clear();
        for (std::uint32_t p = 0; p < e.spouses + e.parents; ++p)
            pointerviews.push_back(textof(pointers[e.firstpointer + p]));
        out.spouses = std::span(pointerviews).first(e.spouses);
        out.parents = std::span(pointerviews).subspan(e.spouses);
        out.reports = std::span(reports).subspan(e.firstreport, e.reports);
        out.lostcharacters = e.lostcharacters;
        out.textswait = e.textswait;
        out.texts = e.textswait ? &waiting[e.waiting] : nullptr;
    } else if (e.kind == ReadRecord::Kind::Family) {
        memberviews.clear();
        for (std::uint32_t m = 0; m < e.members; ++m) {
            const Member& member = members[e.firstmember + m];
            memberviews.push_back({member.role, member.line, textof(member.pointer)});
        }
        out.members = memberviews;
    }
}

ReadRecord* ReadAhead::next() {
    if (!threaded_ && given_ == sizes_.readhere) threaded_ = startthreads();
    if (!threaded_) {
        if (!here_.read(reader_, individualreader_)) return nullptr;
        ++given_;
        return &here_.record;
    }
    while (at_ >= taking_.used()) {
        if (taking_.last || !takebatch()) return nullptr;
    }
    taking_.view(at_++, record_, pointers_, members_);
    return &record_;
}

GedcomReading ReadAhead::finish() {
    join();
    if (threaded_) {
        // The batches were made on the reading threads' heaps, where the
        // rest of the import cannot take their room: it goes back to the
        // system.
        taking_ = {};
        batches_.release();
        platform::releasefreememory();
    }
    reading_.append(reader_.takereading());
    if (std::string failure = batches_.failure(); !failure.empty() && reading_.fatal.empty())
        reading_.fatal = std::move(failure);
    return std::move(reading_);
}

bool ReadAhead::startthreads() {
    if (!budget_) return false;
    unsigned readers = kMostReaders;
    if (filesize_)
        readers = std::min(readers, static_cast<unsigned>(*filesize_ / sizes_.bytesperreader));
    if (readers == 0) return false;
    lease_ = budget_->lease(readers + 1);  // and the cutting's
    if (lease_.count() < 2 || !reader_.putbackrecord()) {
        lease_.keep(0);
        return false;
    }
    readers = lease_.count() - 1;
    reading_ = reader_.takereading();  // what the records read here met, before the rest
    // Batches ahead enough for the threads to be woken for several at a
    // time; more would hold more memory and keep more of it out of the
    // processors' caches.
    batches_.setahead(kAheadPerReader * readers);
    // The reading threads first: until the cutting begins, the reader is
    // untouched and can read on here.
    bool refused = false;
    for (unsigned n = 0; n < readers; ++n) {
        if (!platform::startworker(threads_.emplace_back(), refused,
                                   [this] { guarded([this] { read(); }); })) {
            threads_.pop_back();
            break;
        }
    }
    if (!threads_.empty() && platform::startworker(threads_.emplace_back(), refused,
                                                   [this] { guarded([this] { cut(); }); })) {
        lease_.keep(static_cast<unsigned>(threads_.size()));
        return true;
    }
    if (!threads_.empty() && !threads_.back().joinable()) threads_.pop_back();
    join();  // the reading threads without a cutting one: the rest is read here
    return false;
}

void ReadAhead::join() {
    pieces_.close(true);
    batches_.stop();
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
    lease_.keep(0);
}

template <class Work>
void ReadAhead::guarded(Work work) {
    try {
        work();
    } catch (...) {
        pieces_.close(true);
        batches_.stop(failuretext(std::current_exception()));
    }
}

// On the cutting thread: the pieces, numbered in the order of the file, for
// the reading threads; a batch of their own for the rest, or the end.
void ReadAhead::cut() {
    for (;;) {
        std::size_t number = 0;
        if (!batches_.begin(number)) return;
        NumberedPiece piece{{}, number};
        const PieceCut cut = reader_.nextpiece(piece.piece, sizes_.piecesize);
        if (cut == PieceCut::Rest) return readrest(number);
        if (cut == PieceCut::End) {
            Batch end = batches_.spare();
            end.last = true;
            end.reading = reader_.takereading();  // what the reader met last
            deliver(std::move(end), number);
            return;
        }
        pieces_.push(std::move(piece));
    }
}

// On each reading thread: the next piece cut, read into a batch.
void ReadAhead::read() {
    IndividualReader individuals(charset_);
    Scratch scratch;
    for (NumberedPiece piece; pieces_.pop(piece);) {
        Batch batch = batches_.spare();
        GedcomReader reader(std::move(piece.piece), stoponmalformed_);
        while (batch.add(reader, individuals, scratch)) {
        }
        batch.reading = reader.takereading();
        batch.last = batch.reading.complete || batch.reading.stopped;
        deliver(std::move(batch), piece.number);
    }
}

// The rest of a file in which no piece could be cut, read record by record
// on the cutting thread.
void ReadAhead::readrest(std::size_t number) {
    IndividualReader individuals(charset_);
    Scratch scratch;
    for (;;) {
        Batch batch = batches_.spare();
        bool more = true;
        while (batch.used() < sizes_.restbatch && (more = batch.add(reader_, individuals, scratch))) {
        }
        batch.last = !more;
        batch.reading = reader_.takereading();
        deliver(std::move(batch), number);
        if (!more || !batches_.begin(number)) return;
    }
}

// A batch after which none comes also ends the pieces: the reading threads
// that wait for one are done.
void ReadAhead::deliver(Batch batch, std::size_t number) {
    const bool last = batch.last;
    batches_.deliver(std::move(batch), number);
    if (last) pieces_.close(false);
}

bool ReadAhead::takebatch() {
    if (!batches_.take(taking_)) return false;
    at_ = 0;
    reading_.append(std::move(taking_.reading));
    return true;
}

void ReadAhead::PieceQueue::push(NumberedPiece piece) {
    {
        std::lock_guard lock(mutex_);
        if (closed_) return;  // the reading stopped or ended: no piece is read any more
        pieces_.push_back(std::move(piece));
    }
    ready_.notify_one();
}

bool ReadAhead::PieceQueue::pop(NumberedPiece& piece) {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return !pieces_.empty() || closed_; });
    if (pieces_.empty()) return false;
    piece = std::move(pieces_.front());
    pieces_.pop_front();
    return true;
}

void ReadAhead::PieceQueue::close(bool stopping) {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        if (stopping) pieces_.clear();
    }
    ready_.notify_all();
}

void ReadAhead::OrderedBatches::setahead(std::size_t ahead) {
    assert(ahead >= 1 && ahead <= kSlots);
    std::lock_guard lock(mutex_);
    ahead_ = ahead;
}

bool ReadAhead::OrderedBatches::begin(std::size_t& number) {
    std::unique_lock lock(mutex_);
    // Once none is free, it waits until half are: one wake-up for them all.
    if (begun_ == taken_ + ahead_) room_.wait(lock, [&] { return roomforhalf() || stopping_; });
    if (stopping_) return false;
    number = begun_++;
    assert(begun_ - taken_ <= kSlots);
    return true;
}

void ReadAhead::OrderedBatches::deliver(Batch batch, std::size_t number) {
    bool awaited = false;
    {
        std::lock_guard lock(mutex_);
        assert(number >= taken_ && number < begun_);
        Slot& slot = slots_[number % kSlots];
        assert(!slot.ready);
        slot.batch = std::move(batch);
        slot.ready = true;
        awaited = takeable();
    }
    if (awaited) ready_.notify_one();
}

bool ReadAhead::OrderedBatches::take(Batch& batch) {
    bool roomenough = false;
    {
        std::unique_lock lock(mutex_);
        Slot& slot = slots_[taken_ % kSlots];
        if (!slot.ready) ready_.wait(lock, [&] { return takeable() || stopping_; });
        if (!slot.ready) return false;
        spare_.push_back(std::move(batch));
        batch = std::move(slot.batch);
        slot.ready = false;
        ++taken_;
        roomenough = roomforhalf();
    }
    if (roomenough) room_.notify_one();
    return true;
}

bool ReadAhead::OrderedBatches::roomforhalf() const {
    return begun_ + std::max<std::size_t>(1, ahead_ / 2) <= taken_ + ahead_;
}

// The next batch, and the one after it unless none follows or none is begun:
// the importer that waits is woken for two.
bool ReadAhead::OrderedBatches::takeable() const {
    const Slot& next = slots_[taken_ % kSlots];
    if (!next.ready) return false;
    return next.batch.last || begun_ <= taken_ + 1 || slots_[(taken_ + 1) % kSlots].ready;
}

ReadAhead::Batch ReadAhead::OrderedBatches::spare() {
    std::lock_guard lock(mutex_);
    if (spare_.empty()) return {};
    Batch batch = std::move(spare_.back());
    spare_.pop_back();
    batch.clear();
    return batch;
}

void ReadAhead::OrderedBatches::stop(std::string failure) {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        if (failure_.empty()) failure_ = std::move(failure);
    }
    room_.notify_all();
    ready_.notify_all();
}

void ReadAhead::OrderedBatches::release() {
    std::lock_guard lock(mutex_);
    for (Slot& slot : slots_) slot = {};
    spare_ = {};
}

std::string ReadAhead::OrderedBatches::failure() {
    std::lock_guard lock(mutex_);
    return failure_;
}

}  // namespace ttafel::gedcom
