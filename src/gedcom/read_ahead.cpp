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
    // Two processors are the importer's and the stamp's.
    const unsigned processors = std::thread::hardware_concurrency();
    unsigned readers = std::clamp(processors > 2 ? processors - 2 : 1, 1u, kMostReaders);
    if (filesize_) readers = std::min(readers, static_cast<unsigned>(*filesize_ / kBytesPerReader));
    if (readers == 0 || !reader_.putbackrecord()) return false;
    reading_ = reader_.takereading();  // what the records read here met, before the rest
    ahead_ = readers;
    bool refused = false;
    for (unsigned n = 0; n < readers; ++n) {
        if (!startworker(threads_.emplace_back(), refused, [this] { read(); })) {
            threads_.pop_back();
            break;
        }
    }
    return !threads_.empty();
}

void ReadAhead::join() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
}

// On each thread: cuts the next piece and reads it, until the file has no more.
void ReadAhead::read() {
    try {
        IndividualReader individuals(charset_);
        std::vector<GedcomLine> lines;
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
            while (batch.add(reader, individuals, lines)) {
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

// The rest of a file in which no piece could be cut, read record by record
// here, while the other threads wait to find it ended.
void ReadAhead::readrest(Batch batch, std::size_t number) {
    IndividualReader individuals(charset_);
    std::vector<GedcomLine> lines;
    for (;;) {
        bool more = true;
        while (batch.used < kRestBatchRecords && (more = batch.add(reader_, individuals, lines))) {
        }
        batch.last = !more;
        batch.reading = reader_.takereading();
        deliver(std::move(batch), number);
        if (!more || !begin(batch, number)) return;
    }
}

// The end of the file: no records, but what the reader met last.
void ReadAhead::end(Batch batch, std::size_t number) {
    batch.last = true;
    batch.reading = reader_.takereading();
    deliver(std::move(batch), number);
}

// A batch to fill, and its number in the order of the file, once there is
// room for it; false when the reading is to stop or has ended.
bool ReadAhead::begin(Batch& batch, std::size_t& number) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return begun_ < taken_ + ahead_ || stopping_; });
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

void ReadAhead::deliver(Batch batch, std::size_t number) {
    std::lock_guard lock(mutex_);
    if (batch.last) ended_ = true;
    Slot& slot = slots_[number % slots_.size()];
    slot.batch = std::move(batch);
    slot.ready = true;
    changed_.notify_all();
}

bool ReadAhead::takebatch() {
    std::unique_lock lock(mutex_);
    Slot& slot = slots_[taken_ % slots_.size()];
    changed_.wait(lock, [&] { return slot.ready || failure_; });
    if (!slot.ready) return false;
    spare_.push_back(std::move(taking_));
    taking_ = std::move(slot.batch);
    slot.ready = false;
    ++taken_;
    at_ = 0;
    changed_.notify_all();
    lock.unlock();
    for (std::size_t i = 0; i < taking_.used; ++i) {
        const char* record = reinterpret_cast<const char*>(&taking_.records[i]);
        for (std::size_t at = 0; at < sizeof(ReadRecord); at += 64) platform::prefetch(record + at);
    }
    reading_.append(std::move(taking_.reading));
    return true;
}

}  // namespace ttafel::gedcom
