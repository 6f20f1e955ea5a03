#pragma once
// The records of a GEDCOM file read ahead of the import: those of a large
// file on threads of their own, each with what the import keeps of it.
#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "gedcom/charset.h"
#include "gedcom/lines.h"
#include "gedcom/record_reader.h"
#include "platform/threads.h"

namespace ttafel::gedcom {

// A record as the importer takes it: views of what it was read into, valid
// until the next record is asked for.
struct ReadRecord {
    enum class Kind : char { Individual, Family, Other };
    Kind kind = Kind::Other;
    int line = 0;           // of its level-0 line
    std::string_view xref;  // of that line
    TextBytes textbytes;    // nothing when its texts are all ASCII
    // Of an INDI record: the individual's fields.
    char sex = 'U';
    std::int16_t year = 0;
    std::uint8_t intflags = 0;
    std::string_view surname, given, birthplace;
    bool textswait = false;
    const PersonTexts* texts = nullptr;  // where its texts come from, when they wait
    std::span<const std::string_view> spouses, parents;
    std::span<std::string> reports;
    int lostcharacters = 0;
    // Of a FAM record.
    std::span<const FamilyMember> members;
};

// When threads pay off and how far they read ahead. The import's are the
// defaults; a test makes them small, to see many pieces in a small file.
// Each piece costs its thread a wake-up and the start of its batch: a piece
// holds four hundred records or so, and the threads are woken for several at
// a time. Larger pieces cost no less, and the batches ahead hold more memory.
struct ReadAheadSizes {
    std::size_t readhere = 512;            // records read before threads are started
    std::size_t piecesize = 64 << 10;      // bytes of a piece, about
    std::size_t restbatch = 64;            // records of a batch of a rest read record by record
    std::size_t bytesperreader = 2 << 20;  // of the file, for each reading thread
};

// The records of a file after its header, in the order of the file. Those of
// a large file are read ahead on threads while the importer works through
// the ones before: reading takes more time than importing. One thread reads
// the stream and cuts it into pieces of whole records, the others read a
// piece each. The first records, and all of them when no thread is to be
// had, are read as they are asked for.
class ReadAhead {
  public:
    // `charset`: the file's, when it is known from its header; `filesize`:
    // the file's bytes, when the stream can tell; `threads`: where the
    // threads come from, none to read every record here.
    ReadAhead(GedcomReader& reader, bool stoponmalformed, std::optional<Charset> charset,
              std::optional<std::size_t> filesize, platform::ThreadBudget* threads,
              ReadAheadSizes sizes = {})
        : reader_(reader),
          stoponmalformed_(stoponmalformed),
          charset_(charset),
          filesize_(filesize),
          budget_(threads),
          sizes_(sizes),
          individualreader_(charset) {}
    ~ReadAhead() { join(); }
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The next record, valid until the next call; none at the end.
    ReadRecord* next();
    // Once the records are all taken: what the reading met, in the order of
    // the file. The reader is the caller's again. What went wrong on a
    // thread is the reading's `fatal`.
    GedcomReading finish();

  private:
    // Threads that read pieces: four read about as fast as the importer
    // takes the records in.
    static constexpr unsigned kMostReaders = 4;
    static constexpr std::size_t kAheadPerReader = 3;  // batches begun and not taken

    // What reading a record needs on each thread, kept from one to the next:
    // the record is read into it and given as views of it.
    struct Scratch {
        std::vector<GedcomLine> lines;
        IndividualRecord individual;
        std::vector<FamilyMember> members;
        ReadRecord record;
        // Reads the reader's next record; false when there is none.
        bool read(GedcomReader& reader, IndividualReader& individuals);
    };
    // Records read on a thread: handed on, not copied, as a few arrays and
    // one block of their texts, so that they cross to the importer's
    // processor as a few runs of memory. A batch comes back to be filled again.
    struct Batch {
        struct Span {
            std::uint32_t at = 0, size = 0;  // in `text`
        };
        struct Member {
            FamilyMember::Role role;
            int line;
            Span pointer;
        };
        struct Entry {
            ReadRecord::Kind kind = ReadRecord::Kind::Other;
            char sex = 'U';
            std::uint8_t intflags = 0;
            bool textswait = false;
            std::int16_t year = 0;
            int line = 0;
            int lostcharacters = 0;
            TextBytes textbytes;
            Span xref, surname, given, birthplace;
            std::uint32_t firstpointer = 0, spouses = 0, parents = 0;  // in `pointers`: spouses, then parents
            std::uint32_t firstmember = 0, members = 0;
            std::uint32_t firstreport = 0, reports = 0;
            std::uint32_t waiting = 0;  // in `waiting`, when textswait
        };
        std::string text;
        std::vector<Entry> entries;
        std::vector<Span> pointers;
        std::vector<Member> members;
        std::vector<std::string> reports;
        std::vector<PersonTexts> waiting;           // texts that wait for the charset
        std::vector<std::vector<char>> waitingtexts;  // the records' texts those are views of
        GedcomReading reading;  // what was met in their lines
        bool last = false;      // no records after these
        std::size_t used() const { return entries.size(); }
        void clear();
        // Reads the reader's next record into the batch; false when there is none.
        bool add(GedcomReader& reader, IndividualReader& individuals, Scratch& scratch);
        // Record `n` as the importer takes it, into `out`, with its
        // pointers and members in `pointers` and `members`.
        void view(std::size_t n, ReadRecord& out, std::vector<std::string_view>& pointers,
                  std::vector<FamilyMember>& members);

      private:
        Span keep(std::string_view bytes);
        std::string_view textof(Span span) const { return std::string_view(text).substr(span.at, span.size); }
    };
    struct NumberedPiece {
        GedcomPiece piece;
        std::size_t number = 0;  // of the batch its records go into
    };

    // The pieces cut and not yet read.
    class PieceQueue {
      public:
        void push(NumberedPiece piece);
        // The next piece, waiting for one; false once none is to come.
        bool pop(NumberedPiece& piece);
        // No more pieces are to come: the cutting ended or the reading stops.
        void close(bool stopping);

      private:
        std::mutex mutex_;
        std::condition_variable ready_;
        std::deque<NumberedPiece> pieces_;
        bool closed_ = false;
    };

    // The batches, numbered in the order of the file, filled on any thread
    // and taken in that order.
    class OrderedBatches {
      public:
        static constexpr std::size_t kSlots = kAheadPerReader * kMostReaders;

        // How many may be begun and not yet taken, at most kSlots.
        void setahead(std::size_t ahead);
        // The number of the next batch, once there is room for it; false
        // when the reading is to stop.
        bool begin(std::size_t& number);
        void deliver(Batch batch, std::size_t number);
        // The next batch in order, in place of `batch`, which is kept to be
        // filled again; false when the reading stopped before it.
        bool take(Batch& batch);
        // An empty batch to fill, from those taken when there is one.
        Batch spare();
        // Wakes every thread that waits: the reading ends, `failure` (when
        // not empty) first tells why.
        void stop(std::string failure = {});
        std::string failure();
        // Frees every batch, once the reading has ended.
        void release();

      private:
        struct Slot {
            Batch batch;
            bool ready = false;
        };
        // Whether half the batches ahead may be begun.
        bool roomforhalf() const;
        // Whether the importer that waits is to take the next batch.
        bool takeable() const;

        std::mutex mutex_;
        std::condition_variable room_, ready_;
        // Batch n waits in slots_[n % kSlots]. It is begun only while fewer
        // than `ahead_` are begun and not taken, and ahead_ <= kSlots: so
        // the batches begun and not taken, n from taken_ to begun_ - 1, have
        // slots of their own, and a slot is free again when its batch is taken.
        std::array<Slot, kSlots> slots_;
        std::size_t ahead_ = 1;
        std::size_t begun_ = 0, taken_ = 0;  // batches numbered so far, and taken
        std::vector<Batch> spare_;
        bool stopping_ = false;
        std::string failure_;
    };

    bool startthreads();
    void join();
    void cut();
    void read();
    void readrest(std::size_t number);
    void deliver(Batch batch, std::size_t number);
    bool takebatch();
    // Runs the work of a thread; what goes wrong in it stops the reading,
    // and finish() tells it.
    template <class Work>
    void guarded(Work work);

    GedcomReader& reader_;
    const bool stoponmalformed_;
    const std::optional<Charset> charset_;
    const std::optional<std::size_t> filesize_;
    platform::ThreadBudget* const budget_;
    const ReadAheadSizes sizes_;
    IndividualReader individualreader_;  // of the records read here
    Scratch here_;                       // the record read here last
    std::size_t given_ = 0;              // records read here
    bool threaded_ = false;
    GedcomReading reading_;  // what the batches taken met, after the records read here
    Batch taking_;           // the batch whose records are being given
    std::size_t at_ = 0;     // the next of them
    ReadRecord record_;      // the one given last of a batch
    std::vector<std::string_view> pointers_;  // its spouses' and parents' families
    std::vector<FamilyMember> members_;       // its members
    PieceQueue pieces_;
    OrderedBatches batches_;
    platform::ThreadLease lease_;  // of threads_
    std::vector<std::thread> threads_;
};

}  // namespace ttafel::gedcom
