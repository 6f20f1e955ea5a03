#pragma once
// A file of the FileSystem read as a std::istream, for readers that take one.
#include <istream>
#include <memory>
#include <streambuf>
#include <vector>

#include "platform/files.h"

namespace ttafel::platform {

// Reads the file a buffer at a time; a long read goes straight into the
// reader's memory. Seeks where the file can (a regular file, not a pipe).
class InputFileBuffer : public std::streambuf {
  public:
    explicit InputFileBuffer(std::unique_ptr<InputFile> file);
    InputFile& file() { return *file_; }

  protected:
    int_type underflow() override;
    std::streamsize xsgetn(char_type* out, std::streamsize n) override;
    pos_type seekoff(off_type offset, std::ios_base::seekdir dir,
                     std::ios_base::openmode which) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

  private:
    std::unique_ptr<InputFile> file_;
    std::vector<char> buffer_;
    std::int64_t position_ = 0;  // of the file, past the bytes in the buffer
};

// An istream over a file of the FileSystem. When it has ended, problem() says
// whether the end was the file's or a failed read's.
class InputStream : public std::istream {
  public:
    explicit InputStream(std::unique_ptr<InputFile> file);
    // Why the file could not be opened or read; empty when it could.
    const std::string& problem() { return buffer_.file().problem(); }
    bool absent() { return buffer_.file().absent(); }

  private:
    InputFileBuffer buffer_;
};

}  // namespace ttafel::platform
