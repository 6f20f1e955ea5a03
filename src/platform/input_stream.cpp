#include "platform/input_stream.h"

#include <algorithm>

namespace ttafel::platform {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

}  // namespace

InputFileBuffer::InputFileBuffer(std::unique_ptr<InputFile> file)
    : file_(std::move(file)), buffer_(kBufferSize) {
    setg(buffer_.data(), buffer_.data(), buffer_.data());
}

InputFileBuffer::int_type InputFileBuffer::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    const auto n = file_->read(buffer_);
    if (!n || *n == 0) return traits_type::eof();
    position_ += static_cast<std::int64_t>(*n);
    setg(buffer_.data(), buffer_.data(), buffer_.data() + *n);
    return traits_type::to_int_type(*gptr());
}

std::streamsize InputFileBuffer::xsgetn(char_type* out, std::streamsize n) {
    std::streamsize done = std::min<std::streamsize>(n, egptr() - gptr());
    std::copy_n(gptr(), done, out);
    gbump(static_cast<int>(done));
    // A request longer than the buffer goes straight into the reader's memory.
    while (done < n) {
        if (n - done < static_cast<std::streamsize>(buffer_.size())) {
            if (traits_type::eq_int_type(underflow(), traits_type::eof())) break;
            const std::streamsize part = std::min<std::streamsize>(n - done, egptr() - gptr());
            std::copy_n(gptr(), part, out + done);
            gbump(static_cast<int>(part));
            done += part;
            continue;
        }
        const auto got =
            file_->read(std::span<char>(out + done, static_cast<std::size_t>(n - done)));
        if (!got || *got == 0) break;
        position_ += static_cast<std::int64_t>(*got);
        done += static_cast<std::streamsize>(*got);
    }
    return done;
}

InputFileBuffer::pos_type InputFileBuffer::seekoff(off_type offset, std::ios_base::seekdir dir,
                                                   std::ios_base::openmode which) {
    const std::int64_t here = position_ - (egptr() - gptr());
    std::int64_t target = offset;
    if (dir == std::ios_base::cur) {
        target += here;
    } else if (dir == std::ios_base::end) {
        const auto size = file_->size();
        if (!size) return pos_type(off_type(-1));
        target += *size;
    }
    // Where the position is only asked for, nothing is read again.
    if (target == here) return pos_type(here);
    return seekpos(pos_type(target), which);
}

InputFileBuffer::pos_type InputFileBuffer::seekpos(pos_type position,
                                                   std::ios_base::openmode which) {
    const auto target = static_cast<std::int64_t>(position);
    if (!(which & std::ios_base::in) || target < 0 || !file_->seek(target))
        return pos_type(off_type(-1));
    position_ = target;
    setg(buffer_.data(), buffer_.data(), buffer_.data());
    return position;
}

InputStream::InputStream(std::unique_ptr<InputFile> file)
    : std::istream(nullptr), buffer_(std::move(file)) {
    rdbuf(&buffer_);
}

}  // namespace ttafel::platform
