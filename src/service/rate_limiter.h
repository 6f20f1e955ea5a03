#pragma once
// How many writes each client address may make: a bucket per address that
// holds a minute's writes and fills again at that rate, so a burst is
// allowed and a steady stream is slowed to the limit.
#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace ttafel::service {

class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;

    explicit RateLimiter(int perminute);

    // 0 when the client may write now (and the write is counted); otherwise
    // the whole seconds until it may.
    int take(std::string_view client, Clock::time_point now);

private:
    struct Bucket {
        double writes = 0;  // writes the client may still make
        Clock::time_point filled;
    };
    void forgetfull(Clock::time_point now);

    double perminute_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace ttafel::service
