#pragma once
// The records of a GEDCOM file read ahead of the import: those of a large
// file on threads of their own, each with what the import keeps of it.
#include <array>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "gedcom/charset.h"
#include "gedcom/lines.h"
#include "gedcom/record_reader.h"
#include "platform/threads.h"

namespace ttafel::gedcom {

// A record as read: what the import keeps of it, with the texts its views
// are of, and what its values' bytes show of the charset.
struct ReadRecord {
    enum class Kind : char { Individual, Family, Other };
    Kind kind = Kind::Other;
    int line = 0;                         // of its level-0 line
    std::string_view xref;                // of that line
    std::vector<char> texts;              // the record's
    TextBytes textbytes;                  // nothing when its texts are all ASCII
    IndividualRecord individual;          // of an INDI record
    std::vector<FamilyMember> members;    // of a FAM record
};

// The records of a file after its header, in the order of the file. Those of
// a large file are read ahead on threads while the importer works through
// the ones before: reading takes more time than importing. One thread cuts
// the file into pieces of whole records, the others read a piece each. The
// first records, and all of them when no thread is to be had, are read as
// they are asked for.
class ReadAhead {
public:
    // `charset`: the file's, when it is known from its header; `filesize`:
    // the file's bytes, when the stream can tell.
    ReadAhead(GedcomReader& reader, bool stoponmalformed, std::optional<Charset> charset,
              std::optional<std::size_t> filesize)
        : reader_(reader),
          stoponmalformed_(stoponmalformed),
          charset_(charset),
          filesize_(filesize),
          individualreader_(charset) {}
    ~ReadAhead() { join(); }
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The next record, valid until the next call; none at the end.
    ReadRecord* next();
    // Once the records are all taken: what the reading met, in the order of
    // the file. The reader is the caller's again, and what went wrong on a
    // thread goes wrong here.
    GedcomReading finish();

private:
    static constexpr std::size_t kReadHere = 512;         // records read before threads pay off
    static constexpr std::size_t kPieceSize = 8 << 10;    // bytes of a piece, about
    static constexpr std::size_t kRestBatchRecords = 64;   // of a rest read record by record
    static constexpr unsigned kMostReaders = 6;                // threads that read pieces
    static constexpr std::size_t kBytesPerReader = 512 << 10;  // of the file: none for a smaller one, fewer for a small one
    static constexpr std::size_t kBytesPerExtraBatch = 2 << 20;  // of the file, for a batch more ahead
    static constexpr std::size_t kFetchAhead = 2;                // records

    // Records read on a thread: handed on, not copied. A batch comes back to
    // be filled again.
    struct Batch {
        std::vector<ReadRecord> records;  // the first `used` of them
        std::size_t used = 0;
        GedcomReading reading;  // what was met in their lines
        bool last = false;      // no records after these
        // Reads the reader's next record into the batch, its lines into
        // `lines`; false when there is none.
        bool add(GedcomReader& reader, IndividualReader& individuals, std::vector<GedcomLine>& lines);
    };
    struct Slot {
        Batch batch;
        bool ready = false;
    };
    struct NumberedPiece {
        GedcomPiece piece;
        std::size_t number = 0;
    };

    bool startthreads();
    void join();
    void cut();
    void read();
    void readrest(std::size_t number);
    bool begin(std::size_t& number);
    Batch sparebatch();
    void deliver(Batch batch, std::size_t number);
    bool takebatch();
    void wakeall();
    // Runs the work of a thread, what goes wrong in it kept for finish().
    template <class Work>
    void guarded(Work work);

    GedcomReader& reader_;
    const bool stoponmalformed_;
    const std::optional<Charset> charset_;
    const std::optional<std::size_t> filesize_;
    IndividualReader individualreader_;  // of the records read here
    ReadRecord here_;               // the record read here last
    std::vector<GedcomLine> lines_;  // its lines
    std::size_t given_ = 0;         // records read here
    bool threaded_ = false;
    GedcomReading reading_;  // what the batches taken met, after the records read here
    Batch taking_;           // the batch whose records are being given
    std::size_t at_ = 0;     // the next of them
    std::mutex mutex_;
    std::condition_variable pieceready_, room_, batchready_;
    std::array<Slot, 2 * kMostReaders + 1> slots_;  // the batch numbered n in slot n % its size
    std::size_t ahead_ = 1;                     // batches begun but not yet taken, at most
    std::size_t begun_ = 0, taken_ = 0;         // batches numbered so far, and taken
    std::deque<NumberedPiece> pieces_;          // cut, to be read
    bool cutting_ = true;                       // more pieces are to come
    std::vector<Batch> spare_;
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::vector<std::thread> threads_;
};

}  // namespace ttafel::gedcom
