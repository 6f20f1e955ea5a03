// The service's routes that take a body (check, submission, replacement,
// match) over any bytes, on an SQLite collection in a temporary folder. The
// first byte picks the route and its query, the rest is the body. Every
// answer has a status the routes give and a JSON body with no raw control
// byte (or CSV where asked for); an error is {"error": ...}; a submission
// answered 201 is shown at once with as many lines as the answer said, and
// its token removes it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "service/api.h"
#include "temporary_collection.h"

namespace {

using namespace ttafel;

struct Route {
    std::string_view method, path;
    std::vector<std::pair<std::string, std::string>> query;
};

const Route kRoutes[] = {
    {"POST", "/api/check", {}},
    {"POST", "/api/submissions", {}},
    {"POST", "/api/submissions", {{"public", "S,B,R"}}},
    {"POST", "/api/match", {}},
    {"POST", "/api/match", {{"slack", "20"}, {"undated", "1"}, {"limit", "3"}, {"offset", "1"}}},
    {"POST", "/api/match", {{"format", "csv"}}},
    {"PUT", "/api/submissions/", {}},
    {"POST", "/api/check", {{"format", "csv"}}},
};

struct Fixture : TemporaryCollection {
    std::string id, token;  // a stored submission to replace

    Fixture() {
        const service::Reply added = call("POST", "/api/submissions", {}, "N Fuzz\nA261 1700 1800 ASHCRAFT\\Ohio\n", "");
        id = field(added.body, "id");
        token = field(added.body, "token");
        if (added.status != 201 || id.empty() || token.empty()) std::abort();
    }

    service::Reply call(std::string_view method, std::string path, std::vector<std::pair<std::string, std::string>> query,
                        std::string_view body, std::string authorization) {
        service::Request r;
        r.method = method;
        r.path = std::move(path);
        r.query = std::move(query);
        r.body = body;
        r.authorization = std::move(authorization);
        r.client = "192.0.2.1";
        return api->handle(r);
    }

    static std::string field(const std::string& json, std::string_view name) {
        const std::string key = "\"" + std::string(name) + "\": ";
        std::size_t at = json.find(key);
        if (at == std::string::npos) return "";
        at += key.size();
        if (json[at] != '"') return json.substr(at, json.find_first_of(",}", at) - at);
        return json.substr(at + 1, json.find('"', at + 1) - at - 1);
    }
};

void checkjson(const service::Reply& reply) {
    const std::string& b = reply.body;
    if (reply.status == 204 && b.empty()) return;
    if (b.size() < 3 || b.front() != '{' || b.back() != '\n') std::abort();
    for (std::size_t i = 0; i + 1 < b.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(b[i]);
        if (c < 0x20 && c != '\n') std::abort();
    }
    if (reply.status >= 400 && b.rfind("{\"error\": \"", 0) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Fixture f;
    if (size == 0) return 0;
    const Route& route = kRoutes[data[0] % std::size(kRoutes)];
    const std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);
    const bool replacing = route.method == "PUT";
    const service::Reply reply = f.call(route.method, std::string(route.path) + (replacing ? f.id : ""), route.query,
                                        body, replacing ? "Bearer " + f.token : "");
    switch (reply.status) {
        case 200: case 201: case 400: case 413: case 422: break;
        default: std::abort();
    }
    if (reply.contenttype.starts_with("text/csv")) {
        if (reply.status != 200 || reply.body.rfind("code,", 0) != 0) std::abort();
    } else {
        checkjson(reply);
    }
    if (reply.status == 201) {
        const std::string id = Fixture::field(reply.body, "id");
        const service::Reply shown = f.call("GET", "/api/submissions/" + id, {}, "", "");
        checkjson(shown);
        std::size_t lines = 0;
        for (std::size_t at = 0; (at = shown.body.find("\"surname\": ", at)) != std::string::npos; ++at) ++lines;
        if (shown.status != 200 || std::to_string(lines) != Fixture::field(reply.body, "lines")) std::abort();
        const service::Reply removed =
            f.call("DELETE", "/api/submissions/" + id, {}, "", "Bearer " + Fixture::field(reply.body, "token"));
        if (removed.status != 204) std::abort();
    }
    return 0;
}
