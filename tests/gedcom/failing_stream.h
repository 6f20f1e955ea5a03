#pragma once
// A stream that gives the first bytes of a file and then throws, as a stream
// set to throw on errors does when its device fails.
#include <algorithm>
#include <ios>
#include <streambuf>
#include <string>

namespace ttafel::gedcom {

class FailingBuffer : public std::streambuf {
  public:
    // The file's first `good` bytes, given `block` bytes at a time.
    FailingBuffer(std::string bytes, std::size_t good, std::size_t block)
        : bytes_(std::move(bytes)), good_(good), block_(block) {}

  protected:
    int_type underflow() override {
        if (at_ >= good_) throw std::ios_base::failure("the disk went away");
        const std::size_t n = std::min(block_, good_ - at_);
        setg(bytes_.data() + at_, bytes_.data() + at_, bytes_.data() + at_ + n);
        at_ += n;
        return traits_type::to_int_type(*gptr());
    }

  private:
    std::string bytes_;
    std::size_t good_, block_, at_ = 0;
};

}  // namespace ttafel::gedcom
