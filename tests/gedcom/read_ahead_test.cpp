#include "gedcom/read_ahead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ios>
#include <sstream>
#include <string>
#include <vector>

#include "gedcom/failing_stream.h"
#include "platform/threads.h"

namespace ttafel::gedcom {
namespace {

// Sizes that cut even a small file into many pieces and start the threads
// after its first records.
ReadAheadSizes smallsizes(std::size_t piecesize) {
    ReadAheadSizes sizes;
    sizes.readhere = 3;
    sizes.piecesize = piecesize;
    sizes.restbatch = 2;
    sizes.bytesperreader = 1;
    return sizes;
}

// What the records of a file gave, each as one text, and what the reading
// met; with the most threads the reading had from its budget at once.
struct ReadAll {
    std::vector<std::string> records;
    std::string reading;
    unsigned mostthreads = 0;
};

std::string describe(const ReadRecord& r) {
    std::string text = std::to_string(static_cast<int>(r.kind)) + " line " +
                       std::to_string(r.line) + " @" + std::string(r.xref) + "@ " +
                       std::to_string(r.textbytes.utf8) + "/" + std::to_string(r.textbytes.notutf8);
    if (r.kind == ReadRecord::Kind::Individual) {
        text += " | " + std::string(r.surname) + "/" + std::string(r.given) + "/" +
                std::to_string(r.year) + "/" + std::string(r.birthplace);
        for (std::string_view s : r.spouses) text += " FAMS " + std::string(s);
    }
    if (r.kind == ReadRecord::Kind::Family)
        for (const FamilyMember& m : r.members) text += " member " + std::string(m.pointer);
    return text;
}

std::string describe(const GedcomReading& r) {
    std::string text;
    for (const auto& p : r.skipped)
        text += "skipped " + std::to_string(p.line) + ": " + p.text + "\n";
    for (const auto& p : r.joined)
        text += "joined " + std::to_string(p.line) + ": " + p.text + "\n";
    text += "lines skipped " + std::to_string(r.skippedlines) + (r.complete ? " complete" : "") +
            (r.stopped ? " stopped" : "") + " fatal: " + r.fatal;
    return text;
}

// The records after the header, as the import reads them.
ReadAll readall(std::istream& in, std::optional<std::size_t> size, bool stoponmalformed,
                platform::ThreadBudget* threads, ReadAheadSizes sizes) {
    GedcomReader reader(in, stoponmalformed);
    std::vector<GedcomLine> header;
    EXPECT_TRUE(reader.nextrecord(header));
    const unsigned budget = threads ? threads->free() : 0;
    ReadAll all;
    ReadAhead records(reader, stoponmalformed, Charset::Utf8, size, threads, sizes);
    while (const ReadRecord* r = records.next()) {
        all.records.push_back(describe(*r));
        if (threads) all.mostthreads = std::max(all.mostthreads, budget - threads->free());
    }
    all.reading = describe(records.finish());
    return all;
}

ReadAll readall(const std::string& file, bool stoponmalformed, platform::ThreadBudget* threads,
                ReadAheadSizes sizes = {}) {
    std::istringstream in(file);
    return readall(in, file.size(), stoponmalformed, threads, sizes);
}

// Individuals and families, with a line joined to a value, a malformed line
// and a record longer than the pieces around the middle.
std::string family(int individuals) {
    std::string file = "0 HEAD\n1 CHAR UTF-8\n";
    for (int n = 1; n <= individuals; ++n) {
        file += "0 @I" + std::to_string(n) + "@ INDI\n1 NAME G" + std::to_string(n) + " /S" +
                std::to_string(n % 7) + "/\n1 BIRT\n2 DATE " + std::to_string(1700 + n) +
                "\n2 PLAC P" + std::to_string(n % 5) + "\n1 FAMS @F" + std::to_string(n / 2) +
                "@\n";
        if (n % 2 == 1)
            file += "0 @F" + std::to_string(n / 2) + "@ FAM\n1 HUSB @I" + std::to_string(n) + "@\n";
        if (n == individuals / 2) {
            file += "0 @N1@ NOTE a long note\n";
            for (int c = 0; c < 40; ++c) file += "1 CONC " + std::string(50, 'x') + "\n";
            file += "0 @N2@ NOTE first\nsecond\n0 @N3@ NOTE x\n1SEX M\n";
        }
    }
    return file + "0 TRLR\n";
}

TEST(ReadAhead, RecordsReadOnThreadsComeInTheOrderOfTheFileAsReadHere) {
    // Each piece a record or a few, so that batches pass through every slot
    // many times and the reading threads finish them out of order.
    const std::string file = family(600);
    const std::string unended = file.substr(0, file.size() - 7);  // no TRLR line
    for (const std::string* f : {&file, &unended}) {
        for (bool stop : {false, true}) {
            const ReadAll here = readall(*f, stop, nullptr);
            ASSERT_GT(here.records.size(), 300u);
            for (unsigned budget : {2u, 3u, 16u}) {
                for (std::size_t piecesize : {1u, 120u, 2000u}) {
                    platform::ThreadBudget threads(budget);
                    const ReadAll ahead = readall(*f, stop, &threads, smallsizes(piecesize));
                    const std::string where = std::to_string(budget) + " threads, pieces of " +
                                              std::to_string(piecesize) +
                                              (stop ? ", stopping" : "") +
                                              (f == &unended ? ", no TRLR" : "");
                    EXPECT_EQ(ahead.records, here.records) << where;
                    EXPECT_EQ(ahead.reading, here.reading) << where;
                    // A cutting and at least one reading, within the budget.
                    EXPECT_GE(ahead.mostthreads, 2u) << where;
                    EXPECT_LE(ahead.mostthreads, budget) << where;
                    if (budget < 3) {
                        EXPECT_EQ(ahead.mostthreads, budget) << where;
                    }
                    EXPECT_EQ(threads.free(), budget) << where;  // all given back
                }
            }
        }
    }
}

TEST(ReadAhead, TakesOnlyTheThreadsItsBudgetHasFree) {
    const std::string file = family(200);
    const ReadAll here = readall(file, false, nullptr);
    platform::ThreadBudget threads(7);
    {
        const platform::ThreadLease others = threads.lease(5);
        const ReadAll ahead = readall(file, false, &threads, smallsizes(100));
        EXPECT_EQ(ahead.mostthreads, 2u);
        EXPECT_EQ(ahead.records, here.records);
    }
    {
        // One thread alone cannot both cut and read: the records are read here.
        const platform::ThreadLease others = threads.lease(6);
        const ReadAll ahead = readall(file, false, &threads, smallsizes(100));
        EXPECT_EQ(ahead.mostthreads, 0u);
        EXPECT_EQ(ahead.records, here.records);
    }
    EXPECT_EQ(threads.free(), 7u);
}

TEST(ReadAhead, ASmallFileOrAStreamOfUnknownSizeTakesThreadsByTheDefaults) {
    platform::ThreadBudget threads(16);
    const std::string file = family(2000);
    ASSERT_LT(file.size(), ReadAheadSizes{}.bytesperreader);
    // Too small for a reading thread to pay off.
    EXPECT_EQ(readall(file, false, &threads).mostthreads, 0u);
    // A stream that cannot tell its size takes the most, a cutting and more than one reading.
    std::istringstream in(file);
    const ReadAll piped = readall(in, std::nullopt, false, &threads, {});
    EXPECT_GT(piped.mostthreads, 2u);
    EXPECT_EQ(piped.records, readall(file, false, nullptr).records);
}

TEST(ReadAhead, AFailureOnAThreadEndsTheReadingWithItsReason) {
    const std::string file = family(600);
    platform::ThreadBudget threads(4);
    FailingBuffer failing(file, file.size() / 2, 64);
    std::istream in(&failing);
    in.exceptions(std::ios::badbit);
    const ReadAll ahead = readall(in, file.size(), false, &threads, smallsizes(100));
    EXPECT_NE(ahead.reading.find("fatal: the file cannot be read ("), std::string::npos)
        << ahead.reading;
    EXPECT_NE(ahead.reading.find("the disk went away"), std::string::npos) << ahead.reading;
    EXPECT_LT(ahead.records.size(), readall(file, false, nullptr).records.size());
    EXPECT_EQ(threads.free(), 4u);
}

}  // namespace
}  // namespace ttafel::gedcom
