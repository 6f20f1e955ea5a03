#include "service/rate_limiter.h"

#include <algorithm>
#include <cmath>

namespace ttafel::service {

namespace {

// Buckets kept before the full ones are forgotten: a full bucket says no more
// than a new one, and the addresses of a whole network must not fill memory.
constexpr std::size_t kBucketsKept = 10'000;

}  // namespace

RateLimiter::RateLimiter(int perminute) : perminute_(std::max(perminute, 1)) {}

int RateLimiter::take(std::string_view client, Clock::time_point now) {
    const std::lock_guard lock(mutex_);
    auto found = buckets_.find(std::string(client));
    if (found == buckets_.end()) {
        if (buckets_.size() >= kBucketsKept) forgetfull(now);
        found = buckets_.emplace(std::string(client), Bucket{perminute_, now}).first;
    }
    Bucket& bucket = found->second;
    const double minutes = std::chrono::duration<double, std::ratio<60>>(now - bucket.filled).count();
    bucket.writes = std::min(perminute_, bucket.writes + std::max(minutes, 0.0) * perminute_);
    bucket.filled = now;
    if (bucket.writes >= 1) {
        bucket.writes -= 1;
        return 0;
    }
    const double seconds = (1 - bucket.writes) * 60 / perminute_;
    return std::max(1, static_cast<int>(std::ceil(seconds)));
}

void RateLimiter::forgetfull(Clock::time_point now) {
    std::erase_if(buckets_, [&](const auto& entry) {
        const Bucket& b = entry.second;
        const double minutes = std::chrono::duration<double, std::ratio<60>>(now - b.filled).count();
        return b.writes + minutes * perminute_ >= perminute_;
    });
}

}  // namespace ttafel::service
