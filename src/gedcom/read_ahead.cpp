#include "gedcom/read_ahead.h"

#include <algorithm>
#include <utility>

#include "platform/prefetch.h"

namespace ttafel::gedcom {

namespace {

// Reads the reader's next record into `r`, its lines into `lines`; false
// when there is none.
bool readrecord(GedcomReader& reader, IndividualReader& individuals, std::vector<GedcomLine>& lines, ReadRecord& r) {
    if (!reader.nextrecord(lines)) return false;
    reader.taketexts(r.texts);
    // The texts' bytes are judged as joined: a character may be split by CONC.
    r.textbytes = {};
    if (!isascii({r.texts.data(), r.texts.size()}))
        for (const GedcomLine& line : lines) r.textbytes.add(line.value, line.number);
    const GedcomLine& first = lines[0];
    r.line = first.number;
    r.xref = first.xref;
    r.kind = ReadRecord::Kind::Other;
    if (first.is("INDI")) {
        r.kind = ReadRecord::Kind::Individual;
        individuals.read(lines, r.individual);
    } else if (first.is("FAM")) {
        r.kind = ReadRecord::Kind::Family;
        readfamily(lines, r.members);
    }
    return true;
}

}  // namespace

bool ReadAhead::Batch::add(GedcomReader& reader, IndividualReader& individuals, std::vector<GedcomLine>& lines) {
    if (used == records.size()) records.emplace_back();
    if (!readrecord(reader, individuals, lines, records[used])) return false;
    ++used;
    return true;
}

ReadRecord* ReadAhead::next() {
    if (!threaded_ && given_ == kReadHere) threaded_ = startthreads();
    if (!threaded_) {
        if (!readrecord(reader_, individualreader_, lines_, here_)) return nullptr;
        ++given_;
        return &here_;
    }
    while (at_ >= taking_.used) {
        if (taking_.last || !takebatch()) return nullptr;
    }
    // The records were written on other processors: what the importer reads
    // of the next ones is asked for while it works on this one.
    if (at_ + kFetchAhead < taking_.used) {
        const ReadRecord& ahead = taking_.records[at_ + kFetchAhead];
        platform::prefetch(ahead.texts.data());
        platform::prefetch(ahead.individual.spouses.data());
        platform::prefetch(ahead.individual.parents.data());
        platform::prefetch(ahead.members.data());
    }
    return &taking_.records[at_++];
}

GedcomReading ReadAhead::finish() {
    join();
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    reading_.append(reader_.takereading());
    return std::move(reading_);
}

bool ReadAhead::startthreads() {
    // Three processors are the importer's, the stamp's and the cutting's.
    const unsigned processors = std::thread::hardware_concurrency();
    unsigned readers = std::clamp(processors > 3 ? processors - 3 : 1, 1u, kMostReaders);
    if (filesize_) readers = std::min(readers, static_cast<unsigned>(*filesize_ / kBytesPerReader));
    if (readers == 0 || !reader_.putbackrecord()) return false;
    reading_ = reader_.takereading();  // what the records read here met, before the rest
    // A batch ahead for each reading thread, one being cut, and more for a
    // larger file, so that a thread that falls behind holds up the others
    // less: memory the file's size allows.
    ahead_ = readers + 1 + (filesize_ ? std::min<std::size_t>(readers, *filesize_ / kBytesPerExtraBatch) : readers);
    // The reading threads first: until the cutting begins, the reader is
    // untouched and can read on here.
    bool refused = false;
    for (unsigned n = 0; n < readers; ++n) {
        if (!platform::startworker(threads_.emplace_back(), refused, [this] { guarded([this] { read(); }); })) {
            threads_.pop_back();
            break;
        }
    }
    if (!threads_.empty() &&
        platform::startworker(threads_.emplace_back(), refused, [this] { guarded([this] { cut(); }); }))
        return true;
    if (!threads_.empty() && !threads_.back().joinable()) threads_.pop_back();
    join();  // the reading threads without a cutting one: the rest is read here
    return false;
}

void ReadAhead::join() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wakeall();
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
}

template <class Work>
void ReadAhead::guarded(Work work) {
    try {
        work();
    } catch (...) {
        {
            std::lock_guard lock(mutex_);
            if (!failure_) failure_ = std::current_exception();
            stopping_ = true;
        }
        wakeall();
    }
}

void ReadAhead::wakeall() {
    pieceready_.notify_all();
    room_.notify_all();
    batchready_.notify_all();
}

// On the cutting thread: the pieces, numbered in the order of the file, for
// the reading threads; a batch of their own for the rest, or the end.
void ReadAhead::cut() {
    for (;;) {
        std::size_t number = 0;
        if (!begin(number)) return;
        NumberedPiece piece{{}, number};
        const PieceCut cut = reader_.nextpiece(piece.piece, kPieceSize);
        if (cut == PieceCut::Rest) return readrest(number);
        if (cut == PieceCut::End) {
            Batch end = sparebatch();
            end.last = true;
            end.reading = reader_.takereading();  // what the reader met last
            deliver(std::move(end), number);
            return;
        }
        {
            std::lock_guard lock(mutex_);
            pieces_.push_back(std::move(piece));
        }
        pieceready_.notify_one();
    }
}

// On each reading thread: the next piece cut, read into a batch.
void ReadAhead::read() {
    IndividualReader individuals(charset_);
    std::vector<GedcomLine> lines;
    for (;;) {
        NumberedPiece piece;
        Batch batch;
        {
            std::unique_lock lock(mutex_);
            pieceready_.wait(lock, [&] { return !pieces_.empty() || !cutting_ || stopping_; });
            if (stopping_ || pieces_.empty()) return;
            piece = std::move(pieces_.front());
            pieces_.pop_front();
        }
        batch = sparebatch();
        GedcomReader reader(std::move(piece.piece), stoponmalformed_);
        while (batch.add(reader, individuals, lines)) {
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
    std::vector<GedcomLine> lines;
    for (;;) {
        Batch batch = sparebatch();
        bool more = true;
        while (batch.used < kRestBatchRecords && (more = batch.add(reader_, individuals, lines))) {
        }
        batch.last = !more;
        batch.reading = reader_.takereading();
        deliver(std::move(batch), number);
        if (!more || !begin(number)) return;
    }
}

// The number of the next batch in the order of the file, once there is room
// for it; false when the reading is to stop.
bool ReadAhead::begin(std::size_t& number) {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [&] { return begun_ < taken_ + ahead_ || stopping_; });
    if (stopping_) return false;
    number = begun_++;
    return true;
}

ReadAhead::Batch ReadAhead::sparebatch() {
    std::lock_guard lock(mutex_);
    if (spare_.empty()) return {};
    Batch batch = std::move(spare_.back());
    spare_.pop_back();
    batch.used = 0;
    batch.reading = {};
    batch.last = false;
    return batch;
}

void ReadAhead::deliver(Batch batch, std::size_t number) {
    const bool last = batch.last;
    bool awaited = false;
    {
        std::lock_guard lock(mutex_);
        if (last) cutting_ = false;
        Slot& slot = slots_[number % slots_.size()];
        slot.batch = std::move(batch);
        slot.ready = true;
        awaited = number == taken_;
    }
    if (awaited) batchready_.notify_one();
    if (last) pieceready_.notify_all();  // no more pieces are to come
}

bool ReadAhead::takebatch() {
    std::unique_lock lock(mutex_);
    Slot& slot = slots_[taken_ % slots_.size()];
    batchready_.wait(lock, [&] { return slot.ready || failure_; });
    if (!slot.ready) return false;
    spare_.push_back(std::move(taking_));
    taking_ = std::move(slot.batch);
    slot.ready = false;
    ++taken_;
    at_ = 0;
    lock.unlock();
    room_.notify_one();
    for (std::size_t i = 0; i < taking_.used; ++i) {
        const char* record = reinterpret_cast<const char*>(&taking_.records[i]);
        for (std::size_t at = 0; at < sizeof(ReadRecord); at += 64) platform::prefetch(record + at);
    }
    reading_.append(std::move(taking_.reading));
    return true;
}

}  // namespace ttafel::gedcom
