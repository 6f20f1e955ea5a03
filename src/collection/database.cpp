/*
 * Replaces what is not valid UTF-8, and lends database connections to threads: take() hands out an
 * idle one or opens another, and the lease's destructor returns it through giveback().
 */
#include "collection/database.h"

#include "platform/utf8.h"

namespace ttafel::collection {

std::string cleantext(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const platform::Utf8Char c = platform::decodeutf8(text);
        if (c.length == 0 || c.ch == 0) {
            platform::appendutf8(out, 0xFFFD);
            text.remove_prefix(1);
        } else {
            out.append(text.substr(0, c.length));
            text.remove_prefix(c.length);
        }
    }
    return out;
}

ConnectionPool::ConnectionPool(Opener opener, std::size_t most) : opener_(std::move(opener)), most_(most) {}

ConnectionPool::Lease ConnectionPool::take() {
    {
        std::unique_lock lock(mutex_);
        returned_.wait(lock, [&] { return !idle_.empty() || open_ < most_; });
        if (!idle_.empty()) {
            std::unique_ptr<Connection> connection = std::move(idle_.back());
            idle_.pop_back();
            return Lease(*this, std::move(connection));
        }
        // The place is counted before the lock is released, so that two threads cannot both open
        // the last connection allowed.
        ++open_;
    }
    // Opened outside the lock: connecting may take a while.
    try {
        return Lease(*this, opener_());
    } catch (...) {
        // A failed opening gives back null, which frees the counted place and wakes a waiter;
        // otherwise each failure would shrink the pool for good.
        giveback(nullptr);
        throw;
    }
}

void ConnectionPool::giveback(std::unique_ptr<Connection> connection) {
    {
        std::lock_guard lock(mutex_);
        if (connection && connection->healthy()) {
            idle_.push_back(std::move(connection));
        } else {
            --open_;
        }
    }
    returned_.notify_one();
}

}  // namespace ttafel::collection
