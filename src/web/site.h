#pragma once
// The collection's pages for people, in front of the API: search the
// collection, check and match my Tiny Tafel, submit it, keep it through its
// private link, and write to a submitter. Every page works without
// JavaScript; every form that changes anything carries an anti-forgery
// token. Requests for the API go to the API.
#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "collection/store.h"
#include "service/api.h"
#include "service/limits.h"
#include "service/rate_limiter.h"
#include "web/form_guard.h"

namespace ttafel::web {

class Mailer;

// The time now, in seconds since 1970: the system's clock, or a test's.
using Clock = std::function<collection::Timestamp()>;
collection::Timestamp systemnow();

// The secret the anti-forgery tokens are made with: the one kept in the
// store, made now when it holds none.
collection::StoreResult<std::string> formsecret(collection::Store& store);

class Site : public service::Handler {
public:
    // `mailer` may be null: then nothing is mailed.
    Site(collection::Store& store, service::Api& api, const service::Limits& limits, std::string secret,
         const Mailer* mailer = nullptr, Clock clock = systemnow);

    service::Reply handle(const service::Request& request) override;

private:
    struct Route;
    static const Route kRoutes[];

    service::Reply search(const service::Request& request, std::string_view id);
    service::Reply matchform(const service::Request& request, std::string_view id);
    service::Reply matchsent(const service::Request& request, std::string_view id);
    service::Reply publicpage(const service::Request& request, std::string_view id);
    service::Reply privatepage(const service::Request& request, std::string_view id);
    service::Reply privatesent(const service::Request& request, std::string_view id);
    service::Reply feed(const service::Request& request, std::string_view id);
    service::Reply style(const service::Request& request, std::string_view id);
    service::Reply code(const service::Request& request, std::string_view id);

    struct Sent;
    service::Reply submitted(const service::Request& request, const Sent& sent);
    service::Reply showprivate(const service::Request& request, std::string_view id, std::string_view key,
                               std::string_view said);
    // The private page's submission when `key` is its token; otherwise the
    // page that says why not.
    std::variant<collection::Submission, service::Reply> authorised(std::string_view id, std::string_view key);
    std::string guardfield(std::string_view purpose, std::string_view subject) const;
    bool guarded(const class FormData& form, std::string_view purpose, std::string_view subject) const;
    service::Reply storefailure(const collection::StoreError& error) const;
    service::Reply refused(int status, std::string_view title, std::string_view message) const;
    int thisyear() const;

    collection::Store& store_;
    service::Api& api_;
    service::Limits limits_;
    FormGuard guard_;
    const Mailer* mailer_;
    Clock clock_;
    service::RateLimiter writes_;
    service::RateLimiter messages_;
};

}  // namespace ttafel::web
