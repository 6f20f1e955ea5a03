/*
 * Builds Tiny Tafel texts and requests for the service tests and takes single fields out of the
 * JSON replies. The fixture hands its requests straight to the routes, with no socket between. A
 * submission runs through all of it: the request is built, handled, and its id and token are read
 * from the reply.
 */
#include "service/api_fixture.h"

#include <gtest/gtest.h>

#include <regex>

namespace ttafel::testing {

std::string tafel(std::string_view name, const std::vector<std::string>& lines) {
    std::string text = "N " + std::string(name) +
                       "\r\nA 1 Main Street\r\nT (415) 555-1212\r\nS CIS 7000,1\r\nB The Board\r\n"
                       "R Kept to myself\r\nF Velmora Lineage Suite\r\nZ " +
                       std::to_string(lines.size()) + "\r\n";
    for (const std::string& line : lines) text += line + "\r\n";
    return text + "W 22 Dec 2026\r\n";
}

service::Request request(std::string method, std::string path, std::string body, std::string authorization) {
    service::Request r;
    r.method = std::move(method);
    if (const std::size_t mark = path.find('?'); mark != std::string::npos) {
        std::string query = path.substr(mark + 1);
        path.resize(mark);
        while (!query.empty()) {
            // With no further '&', the minimum turns npos into the length, and the erase below
            // then empties the query and ends the loop. "a=1&b" gives a with "1", then b with an
            // empty value. Nothing is URL-decoded here.
            const std::size_t amp = std::min(query.find('&'), query.size());
            const std::string pair = query.substr(0, amp);
            const std::size_t equals = std::min(pair.find('='), pair.size());
            r.query.emplace_back(pair.substr(0, equals), equals < pair.size() ? pair.substr(equals + 1) : "");
            query.erase(0, amp + 1);
        }
    }
    r.path = std::move(path);
    r.body = std::move(body);
    r.authorization = std::move(authorization);
    r.client = "192.0.2.1";
    // All at one moment, however slowly the test runs: the writes a client
    // may still make depend on its requests alone.
    r.received = {};
    return r;
}

std::string jsonfield(const std::string& json, std::string_view name) {
    std::smatch found;
    // Expects one blank after the colon, as the replies are written. The name goes into the
    // pattern as it is, so it must hold no characters special to a regular expression.
    const std::regex field("\"" + std::string(name) + "\": (\"([^\"]*)\"|([0-9]+))");
    if (!std::regex_search(json, found, field)) return "";
    return found[2].matched ? found[2].str() : found[3].str();
}

bool has(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The collection is built first, as the routes take its store.
ApiFixture::ApiFixture(Backend backend, const service::Limits& limits)
    : collection(backend), api(*collection.store, limits) {}

service::Reply ApiFixture::call(std::string method, std::string path, std::string body, std::string authorization) {
    return api.handle(request(std::move(method), std::move(path), std::move(body), std::move(authorization)));
}

std::pair<std::string, std::string> ApiFixture::submit(const std::string& body, std::string_view query) {
    // The query is appended to the path unchanged, so it has to bring its own '?'.
    const service::Reply reply = call("POST", "/api/submissions" + std::string(query), body);
    EXPECT_EQ(reply.status, 201) << reply.body;
    return {jsonfield(reply.body, "id"), jsonfield(reply.body, "token")};
}

}  // namespace ttafel::testing
