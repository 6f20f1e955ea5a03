#pragma once
// Anti-forgery tokens for the forms that change anything: an HMAC-SHA256,
// under the service's secret, of what the form does, to which submission,
// and when the page was made. A page of another site cannot make one, and a
// token fits only its own form for a day.
#include <cstdint>
#include <string>
#include <string_view>

namespace ttafel::web {

class FormGuard {
public:
    // How long a page's forms may be sent after it was made.
    static constexpr std::int64_t kLifetimeSeconds = 24 * 60 * 60;

    explicit FormGuard(std::string secret) : secret_(std::move(secret)) {}

    // The token for the form `purpose` ("submit", "delete", ...) about
    // `subject` (a submission's id, or empty), made at `now` (seconds).
    std::string token(std::string_view purpose, std::string_view subject, std::int64_t now) const;
    // Whether `token` is one of these made no longer than the lifetime ago.
    bool valid(std::string_view token, std::string_view purpose, std::string_view subject, std::int64_t now) const;

private:
    std::string mac(std::string_view purpose, std::string_view subject, std::int64_t made) const;
    std::string secret_;
};

}  // namespace ttafel::web
