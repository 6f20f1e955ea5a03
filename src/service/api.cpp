#include "service/api.h"

#include <algorithm>
#include <array>

#include "platform/text_forms.h"
#include "matching/tafel_reader.h"

namespace ttafel::service {

namespace {

// A path split at its slashes; "{id}" in a route's pattern stands for any one part.
std::vector<std::string_view> pathparts(std::string_view path) {
    std::vector<std::string_view> parts;
    while (!path.empty()) {
        if (path.front() == '/') {
            path.remove_prefix(1);
            continue;
        }
        const std::size_t end = std::min(path.find('/'), path.size());
        parts.push_back(path.substr(0, end));
        path.remove_prefix(end);
    }
    return parts;
}

constexpr std::string_view kAnyPart = "{id}";

// Whether the path fits the pattern, and the part that stood for {id}.
bool fits(std::string_view pattern, const std::vector<std::string_view>& parts, std::string_view& id) {
    const std::vector<std::string_view> wanted = pathparts(pattern);
    if (wanted.size() != parts.size()) return false;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (wanted[i] == kAnyPart) {
            id = parts[i];
        } else if (wanted[i] != parts[i]) {
            return false;
        }
    }
    return true;
}

void writefindings(TextBuffer& out, const matching::TafelSummary& summary) {
    out << "\"findings\": [";
    const char* separator = "";
    for (const matching::Finding& f : summary.findings) {
        out << separator << "{\"line\": " << f.line << ", \"severity\": " << JsonString{matching::severityname(f.severity)}
            << ", \"message\": " << JsonString{f.message} << '}';
        separator = ", ";
    }
    out << "], \"findings_not_shown\": " << summary.unshown;
}

}  // namespace

std::optional<std::string_view> Request::param(std::string_view name) const {
    std::optional<std::string_view> last;
    for (const auto& [given, value] : query)
        if (given == name) last = value;
    return last;
}

Reply errorreply(int status, std::string_view message) {
    TextBuffer out;
    out << "{\"error\": " << JsonString{message} << "}\n";
    return {status, "application/json", std::string(out.text()), {}};
}

struct Api::Route {
    std::string_view method;
    std::string_view pattern;
    Reply (Api::*run)(const Request& request, std::string_view id);
};

const Api::Route Api::kRoutes[] = {
    {"GET", "/healthz", &Api::health},
    {"POST", "/api/check", &Api::check},
};

Api::Api(const Limits& limits) : limits_(limits) {}

Reply Api::handle(const Request& request) {
    const std::vector<std::string_view> parts = pathparts(request.path);
    std::string allowed;
    for (const Route& route : kRoutes) {
        std::string_view id;
        if (!fits(route.pattern, parts, id)) continue;
        if (route.method == request.method) return (this->*route.run)(request, id);
        allowed += (allowed.empty() ? "" : ", ") + std::string(route.method);
    }
    if (allowed.empty()) return errorreply(404, "there is nothing at this path");
    Reply reply = errorreply(405, "this path takes " + allowed);
    reply.headers.emplace_back("Allow", allowed);
    return reply;
}

Reply Api::health(const Request&, std::string_view) {
    return {200, "application/json", "{\"status\": \"ok\"}\n", {}};
}

Reply Api::check(const Request& request, std::string_view) {
    const TafelRead read = readtafel(request.body, false);
    if (const std::optional<Reply> refused = overlimits(read)) return *refused;
    TextBuffer out;
    out << "{\"usable\": " << (read.summary.usable() ? "true" : "false") << ", \"lines\": " << read.summary.datalines
        << ", ";
    writefindings(out, read.summary);
    out << "}\n";
    return {200, "application/json", std::string(out.text()), {}};
}

Api::TafelRead Api::readtafel(std::string_view body, bool keeplines) const {
    TafelRead read;
    int counted = 0;
    matching::TafelReader reader([&](matching::DataLine&& line) {
        if (++counted > limits_.datalines) return;
        if (keeplines) read.lines.push_back(std::move(line));
    });
    reader.feed(body);
    reader.finish();
    read.summary = reader.summary();
    read.toomany = counted > limits_.datalines;
    return read;
}

std::optional<Reply> Api::overlimits(const TafelRead& read) const {
    if (!read.toomany) return std::nullopt;
    return errorreply(413, "the Tiny Tafel has more than " + std::to_string(limits_.datalines) + " data lines");
}

}  // namespace ttafel::service
