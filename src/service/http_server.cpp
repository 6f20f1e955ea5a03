#include "service/http_server.h"

#include <httplib.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <mutex>
#include <ostream>
#include <system_error>

#include "platform/text_forms.h"
#include "service/connection_pool.h"

namespace ttafel::service {

namespace {

// Connections the system holds while the service accepts none.
constexpr int kLeastBacklog = 128;

std::string_view libraryerror(int status) {
    switch (status) {
        case 400: return "the request is not HTTP/1.1, or did not come in time";
        case 411: return "a request with a body needs its Content-Length, or Transfer-Encoding: chunked";
        case 414: return "the request's path is too long";
        case 416: return "the range asked for is not in the answer";
        case 503: return "the service is busy; try again shortly";
        default: return "the request could not be served";
    }
}

class PoolQueue : public httplib::TaskQueue {
public:
    explicit PoolQueue(ConnectionPool& pool) : pool_(pool) {}
    void enqueue(std::function<void()> fn) override { pool_.enqueue(std::move(fn)); }
    void shutdown() override { pool_.shutdown(); }

private:
    ConnectionPool& pool_;
};

// The library's server with the system's queue of connections as long as
// ours, which the library leaves at a handful.
class Server : public httplib::Server {
public:
    bool listenlonger(int backlog) { return ::listen(svr_sock_, backlog) == 0; }
};

Request fromlibrary(const httplib::Request& req, std::string body) {
    Request request;
    // HEAD is answered as GET; the library sends the head of that answer alone.
    request.method = req.method == "HEAD" ? "GET" : req.method;
    request.path = req.path;
    for (const auto& [name, value] : req.params) request.query.emplace_back(name, value);
    request.body = std::move(body);
    request.authorization = req.get_header_value("Authorization");
    request.contenttype = req.get_header_value("Content-Type");
    request.host = req.get_header_value("Host");
    request.client = req.remote_addr;
    return request;
}

void tolibrary(Reply&& reply, httplib::Response& res) {
    res.status = reply.status;
    for (const auto& [name, value] : reply.headers) res.set_header(name, value);
    res.set_content(std::move(reply.body), reply.contenttype.c_str());
}

// The boundary of "multipart/form-data; boundary=..." (the library has
// refused the request before this when there is none).
std::string multipartboundary(std::string_view contenttype) {
    const std::size_t at = contenttype.find("boundary=");
    if (at == std::string_view::npos) return "";
    std::string_view boundary = contenttype.substr(at + 9);
    boundary = boundary.substr(0, boundary.find(';'));
    while (!boundary.empty() && boundary.back() == ' ') boundary.remove_suffix(1);
    if (boundary.size() >= 2 && boundary.front() == '"' && boundary.back() == '"')
        boundary = boundary.substr(1, boundary.size() - 2);
    return std::string(boundary);
}

// A part's header lines as a browser writes them, its quotes and line ends
// escaped as browsers escape them.
std::string partheader(const httplib::MultipartFormData& part) {
    const auto quoted = [](std::string_view text) {
        std::string out;
        for (const char c : text) {
            if (c == '"') out += "%22";
            else if (c == '\r') out += "%0D";
            else if (c == '\n') out += "%0A";
            else out += c;
        }
        return out;
    };
    std::string header = "\r\nContent-Disposition: form-data; name=\"" + quoted(part.name) + "\"";
    if (!part.filename.empty()) header += "; filename=\"" + quoted(part.filename) + "\"";
    if (!part.content_type.empty()) header += "\r\nContent-Type: " + quoted(part.content_type);
    return header + "\r\n\r\n";
}

}  // namespace

std::optional<ListenAddress> parselisten(std::string_view text) {
    ListenAddress address;
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    std::string_view host = text.substr(0, colon);
    const std::string_view port = text.substr(colon + 1);
    if (host.front() == '[') {
        if (host.size() < 3 || host.back() != ']') return std::nullopt;
        host = host.substr(1, host.size() - 2);
    } else if (host.find(':') != std::string_view::npos) {
        return std::nullopt;  // an IPv6 address without its brackets
    }
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), address.port);
    if (port.empty() || error != std::errc() || end != port.data() + port.size() || address.port < 0 ||
        address.port > 65535)
        return std::nullopt;
    address.host = std::string(host);
    return address;
}

std::string serviceurl(const ListenAddress& address) {
    const bool ipv6 = address.host.find(':') != std::string::npos;
    return "http://" + (ipv6 ? "[" + address.host + "]" : address.host) + ":" + std::to_string(address.port) + "/";
}

struct HttpServer::Library {
    Library(Handler& handler, const Limits& limits, std::ostream& log)
        : handler(handler), limits(limits), log(log), pool(limits.workers, limits.queued) {}

    // One line on the log for what failed below the routes; the client
    // learns only that the service failed.
    void tell(std::string_view method, std::string_view path, std::string_view problem) {
        const std::lock_guard lock(logging);
        log << "ttafel serve: " << method << ' ' << printable(path) << ": " << printable(problem) << std::endl;
    }

    Handler& handler;
    Limits limits;
    std::ostream& log;
    std::mutex logging;
    ConnectionPool pool;
    Server server;
};

HttpServer::HttpServer(Handler& handler, const Limits& limits, std::ostream& log)
    : library_(std::make_unique<Library>(handler, limits, log)) {
    Library& lib = *library_;
    Server& server = lib.server;
    server.new_task_queue = [&lib] { return new PoolQueue(lib.pool); };
    // Without it a small answer waits for the client's acknowledgement of the
    // one before: a few hundred requests a second instead of tens of thousands.
    // Accepted sockets take it from the listening one.
    server.set_tcp_nodelay(true);
    server.set_read_timeout(limits.timeoutseconds, 0);
    server.set_write_timeout(limits.timeoutseconds, 0);
    server.set_keep_alive_timeout(limits.idleseconds);
    server.set_payload_max_length(limits.bodybytes);
    server.set_pre_routing_handler([&lib](const httplib::Request& req, httplib::Response& res) {
        if (lib.pool.refusing()) {
            tolibrary(errorreply(503, libraryerror(503)), res);
            res.set_header("Retry-After", "1");
            res.set_header("Connection", "close");
            return httplib::Server::HandlerResponse::Handled;
        }
        // The library would read such a body until the client closes the
        // connection, and the client waits for the answer: both until the timeout.
        const bool takesbody = req.method == "POST" || req.method == "PUT" || req.method == "PATCH";
        if (takesbody && !req.has_header("Content-Length") && !req.has_header("Transfer-Encoding")) {
            tolibrary(errorreply(411, libraryerror(411)), res);
            res.set_header("Connection", "close");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    const auto answer = [&lib](const httplib::Request& req, std::string body, httplib::Response& res) {
        Reply reply;
        try {
            reply = lib.handler.handle(fromlibrary(req, std::move(body)));
        } catch (const std::exception& e) {
            reply = errorreply(500, "the service failed to answer; try again later");
            reply.problem = e.what();
        }
        if (!reply.problem.empty()) lib.tell(req.method, req.path, reply.problem);
        tolibrary(std::move(reply), res);
    };
    const httplib::Server::Handler bodiless = [answer](const httplib::Request& req, httplib::Response& res) {
        answer(req, "", res);
    };
    // A body is read here, whatever its content type says: the library would
    // take a form's body apart into parameters, under a limit of its own.
    const httplib::Server::HandlerWithContentReader withbody = [&lib, answer](const httplib::Request& req,
                                                                             httplib::Response& res,
                                                                             const httplib::ContentReader& reader) {
        std::string body;
        bool over = req.get_header_value<std::uint64_t>("Content-Length") > lib.limits.bodybytes;
        const auto receive = [&](const char* data, std::size_t length) {
            over = body.size() + length > lib.limits.bodybytes;
            if (!over) body.append(data, length);
            return !over;
        };
        bool whole = false;
        if (!over && req.is_multipart_form_data()) {
            // The library gives a form's parts one by one, never its body as
            // sent: the body is put together again, for the routes to read.
            const std::string delimiter = "--" + multipartboundary(req.get_header_value("Content-Type"));
            const auto part = [&](const httplib::MultipartFormData& header) {
                const std::string start = (body.empty() ? "" : "\r\n") + delimiter + partheader(header);
                return receive(start.data(), start.size());
            };
            const std::string end = "\r\n" + delimiter + "--\r\n";
            whole = reader(part, receive) && receive(end.data(), end.size());
        } else if (!over) {
            whole = reader(receive);
        }
        if (over) {
            tolibrary(errorreply(413, "the request body is over " + std::to_string(lib.limits.bodybytes) + " bytes"),
                      res);
        } else if (!whole) {
            tolibrary(errorreply(400, libraryerror(400)), res);
        } else {
            answer(req, std::move(body), res);
        }
    };
    constexpr std::string_view kEveryPath = ".*";
    const std::string every(kEveryPath);
    server.Get(every, bodiless);
    server.Options(every, bodiless);
    server.Post(every, withbody);
    server.Put(every, withbody);
    server.Patch(every, withbody);
    server.Delete(every, withbody);
    // The library's own answers (a malformed request) are JSON errors too.
    const httplib::Server::HandlerWithResponse jsonerror = [](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        tolibrary(errorreply(res.status, libraryerror(res.status)), res);
        return httplib::Server::HandlerResponse::Handled;
    };
    server.set_error_handler(jsonerror);
}

HttpServer::~HttpServer() { stop(); }

std::optional<std::string> HttpServer::listen(ListenAddress& address) {
    Server& server = library_->server;
    errno = 0;
    const int port = address.port == 0 ? server.bind_to_any_port(address.host)
                                       : (server.bind_to_port(address.host, address.port) ? address.port : -1);
    const int problem = errno;
    if (port < 0 || !server.is_valid()) {
        std::string message = "cannot listen on " + address.host + ":" + std::to_string(address.port);
        if (problem != 0) message += ": " + std::system_category().message(problem);
        return message;
    }
    address.port = port;
    if (!server.listenlonger(std::max(library_->limits.queued, kLeastBacklog))) return "cannot listen on " + serviceurl(address);
    return std::nullopt;
}

void HttpServer::serve() { library_->server.listen_after_bind(); }

void HttpServer::stop() { library_->server.stop(); }

}  // namespace ttafel::service
