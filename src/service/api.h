#pragma once
// The service's routes, apart from any socket: a request as the HTTP layer
// read it goes in, the answer to write comes out. Every answer is JSON (or
// CSV where a list is asked for in it); every error is {"error": "..."}.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "matching/tafel_reader.h"
#include "service/limits.h"

namespace ttafel::service {

struct Request {
    std::string method;  // "GET", "POST", ...
    std::string path;    // without the query
    std::vector<std::pair<std::string, std::string>> query;  // decoded, in order
    std::string body;
    std::string authorization;  // the Authorization header, as sent
    std::string client;         // the client's address

    // The value given last for the query parameter.
    std::optional<std::string_view> param(std::string_view name) const;
};

struct Reply {
    int status = 200;
    std::string contenttype = "application/json";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;  // beyond the content type
};

// The answer {"error": message} with the status.
Reply errorreply(int status, std::string_view message);

class Api {
public:
    explicit Api(const Limits& limits);
    Api(const Api&) = delete;
    Api& operator=(const Api&) = delete;

    Reply handle(const Request& request);

private:
    struct Route;
    static const Route kRoutes[];

    // A request body read as a Tiny Tafel: what was found, and its data lines
    // when they are to be kept.
    struct TafelRead {
        matching::TafelSummary summary;
        std::vector<matching::DataLine> lines;
        bool toomany = false;  // more data lines than a Tiny Tafel may have here
    };
    TafelRead readtafel(std::string_view body, bool keeplines) const;
    std::optional<Reply> overlimits(const TafelRead& read) const;

    Reply health(const Request& request, std::string_view id);
    Reply check(const Request& request, std::string_view id);

    Limits limits_;
};

}  // namespace ttafel::service
