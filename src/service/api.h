#pragma once
// The service's routes, apart from any socket: a request as the HTTP layer
// read it goes in, the answer to write comes out. Every answer is JSON (or
// CSV where a list is asked for with ?format=csv); every error is
// {"error": "..."} with its status.
#include <optional>
#include <semaphore>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "collection/store.h"
#include "matching/tafel_reader.h"
#include "service/limits.h"
#include "service/rate_limiter.h"

namespace ttafel::service {

struct Request {
    std::string method;  // "GET", "POST", ...
    std::string path;    // without the query
    std::vector<std::pair<std::string, std::string>> query;  // decoded
    std::string body;
    std::string authorization;  // the Authorization header, as sent
    std::string contenttype;    // the Content-Type header, as sent
    std::string host;           // the Host header, as sent
    std::string client;         // the client's address
    // When it came: the writes of a client are counted in these moments.
    RateLimiter::Clock::time_point received = RateLimiter::Clock::now();

    // The value given last for the query parameter.
    std::optional<std::string_view> param(std::string_view name) const;
};

struct Reply {
    int status = 200;
    std::string contenttype = "application/json";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;  // beyond the content type
    std::string problem;  // for the service's log, never for the client: what failed below
};

// The answer {"error": message} with the status.
Reply errorreply(int status, std::string_view message);

// What answers the requests the HTTP layer reads: the API, or the pages
// in front of it.
class Handler {
public:
    virtual ~Handler() = default;
    virtual Reply handle(const Request& request) = 0;
};

class Api : public Handler {
public:
    Api(collection::Store& store, const Limits& limits);
    Api(const Api&) = delete;
    Api& operator=(const Api&) = delete;

    Reply handle(const Request& request) override;

    // One of the few matches computed at once, for as long as it is held;
    // taking one waits while all are taken. The pages' matches take one too.
    class MatchSlot {
    public:
        explicit MatchSlot(std::counting_semaphore<kMostMatchesAtOnce>& slots) : slots_(&slots) {}
        MatchSlot(MatchSlot&& other) noexcept : slots_(std::exchange(other.slots_, nullptr)) {}
        MatchSlot& operator=(MatchSlot&&) = delete;
        ~MatchSlot() {
            if (slots_) slots_->release();
        }

    private:
        std::counting_semaphore<kMostMatchesAtOnce>* slots_;
    };
    MatchSlot matchslot();

private:
    struct Route;
    static const Route kRoutes[];

    Reply health(const Request& request, std::string_view id);
    Reply check(const Request& request, std::string_view id);
    Reply submit(const Request& request, std::string_view id);
    Reply show(const Request& request, std::string_view id);
    Reply replace(const Request& request, std::string_view id);
    Reply remove(const Request& request, std::string_view id);
    Reply match(const Request& request, std::string_view id);
    Reply storedmatches(const Request& request, std::string_view id);
    Reply lines(const Request& request, std::string_view id);

    // A 429 when the client has written too much lately.
    std::optional<Reply> throttled(const Request& request);
    // A 401, 403 or 404 unless the request holds the submission's token.
    std::optional<Reply> unauthorised(const Request& request, std::string_view id);
    // A 413 when the Tiny Tafel has more data lines than the limit.
    std::optional<Reply> overlimit(const matching::TafelSummary& summary) const;
    Reply matchreply(const Request& request, std::vector<matching::DataLine> mine, std::string_view minewhere,
                     std::string_view excluded);

    collection::Store& store_;
    Limits limits_;
    RateLimiter writes_;
    std::counting_semaphore<kMostMatchesAtOnce> matchslots_;
};

}  // namespace ttafel::service
