/*
 * Measures the bare cost of reading the benchmark's inputs with plain read() calls. One path loads
 * two database files whole and touches each complete record inside a timed span, returning the
 * time with a checksum; the other streams a text file through a fixed buffer and counts its lines
 * by leading number, leaving the timing to its caller. The two share no state, and both return
 * nothing when a file cannot be opened.
 */
#include "floors.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "database/record_layouts.h"
#include "platform/default_block.h"
#include "platform/files.h"
#include "platform/handover_block.h"

namespace ttafel::bench {

namespace {

constexpr int kMaxLevel = 99;  // deeper levels are counted as this one

// The whole file in memory from malloc, as a C program reads it; the caller frees it.
std::uint8_t* readwhole(const std::string& path, std::size_t& size) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    const off_t end = lseek(fd, 0, SEEK_END);
    lseek(fd, 0, SEEK_SET);
    // An empty file still gets one byte, since malloc(0) may return null and null here means
    // failure.
    auto* bytes = static_cast<std::uint8_t*>(std::malloc(end > 0 ? static_cast<std::size_t>(end) : 1));
    size = 0;
    // read() may deliver less than asked, so it is repeated; size ends as the count of bytes
    // really read.
    while (bytes && size < static_cast<std::size_t>(end)) {
        const ssize_t n = read(fd, bytes + size, static_cast<std::size_t>(end) - size);
        if (n <= 0) break;
        size += static_cast<std::size_t>(n);
    }
    close(fd);
    return bytes;
}

// A sum over one byte of every record, so that no record goes untouched.
unsigned touchrecords(const std::uint8_t* bytes, std::size_t size, std::size_t reclen) {
    unsigned sum = 0;
    // An incomplete record at the end is skipped: 25 bytes with reclen 10 touch offsets 9 and 19
    // only.
    for (std::size_t at = 0; at + reclen <= size; at += reclen) sum += bytes[at + reclen - 1];
    return sum;
}

}  // namespace

std::optional<ReadFloor> readfloor(const std::string& dir) {
    namespace layout = database::layout;
    const HandoverBlock block = defaultblock();
    const auto path = [&](int file) {
        return platform::resolvepath(dir + "/" + std::string(platform::trimname(block.fname[file])));
    };
    const std::string namepath = path(fnames::kNameFile), indexpath = path(fnames::kIndexFile);

    const auto start = std::chrono::steady_clock::now();
    // The zeros matter: when open fails, readwhole returns without setting size, and touchrecords
    // then never dereferences the null pointer.
    std::size_t namesize = 0, indexsize = 0;
    std::uint8_t* names = readwhole(namepath, namesize);
    std::uint8_t* index = readwhole(indexpath, indexsize);
    const unsigned sum = touchrecords(names, namesize, layout::name::kRecordLength) +
                         touchrecords(index, indexsize, layout::index::kEntryLength);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::free(names);
    std::free(index);
    if (!names || !index || namesize == 0 || indexsize == 0) return std::nullopt;
    return ReadFloor{ms, sum};
}

std::optional<LineCounts> splitlines(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    LineCounts counts;
    counts.perlevel.assign(kMaxLevel + 1, 0);
    static constexpr std::size_t kChunk = 64 * 1024;
    char buf[kChunk];
    // The line being read: whether it has a character yet, whether its
    // characters so far are digits, and their number.
    bool empty = true, indigits = true;
    // This state outlives each chunk, so a line cut by a buffer boundary is counted once, with its
    // whole number.
    int level = 0;
    const auto endline = [&] {
        // Blank lines are not counted, which also makes "\r\n" end one line, not two.
        if (!empty) {
            ++counts.lines;
            ++counts.perlevel[static_cast<std::size_t>(level)];
        }
        empty = indigits = true;
        level = 0;
    };
    for (ssize_t n; (n = read(fd, buf, kChunk)) > 0;) {
        for (ssize_t i = 0; i < n; ++i) {
            const char c = buf[i];
            if (c == '\n' || c == '\r') {
                endline();
                continue;
            }
            empty = false;
            if (indigits && c >= '0' && c <= '9') {
                // Capping at every digit keeps the index inside perlevel and the product from
                // overflowing: "123" goes 1, 12, 99.
                level = std::min(level * 10 + (c - '0'), kMaxLevel);
            } else {
                indigits = false;
            }
        }
    }
    close(fd);
    // Counts a last line that has no line end after it.
    endline();
    return counts;
}

}  // namespace ttafel::bench
