#include "service/http_server.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <mutex>
#include <ostream>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/text_forms.h"
#include "platform/url_encoding.h"
#include "service/worker_pool.h"

namespace ttafel::service {

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using boost::system::error_code;
using std::chrono::seconds;

// Connections the system holds while the service accepts none.
constexpr int kLeastBacklog = 128;
// The threads that read and write every connection; none of them waits for
// a client or does a route's work.
constexpr int kIoThreads = 4;
// The most a read takes from a connection at once.
constexpr std::size_t kReadSize = 16 * 1024;
// The request line and header fields of one request at most.
constexpr std::uint32_t kHeadBytes = 8 * 1024;
// How long a connection closed after its answer still reads what the client
// sends, so that those bytes, unread, do not reset the connection before the
// client has read the answer.
constexpr auto kLinger = std::chrono::seconds(1);
// A pause before accepting again when accepting failed (out of descriptors).
constexpr auto kAcceptPause = std::chrono::milliseconds(100);

// Why a request is answered below the routes.
enum class Refusal { malformed, late, withoutlength, bodyover, headover, busy };

Reply refusal(Refusal why, const Limits& limits) {
    switch (why) {
        case Refusal::malformed: return errorreply(400, "the request is not HTTP/1.1");
        case Refusal::late:
            return errorreply(408, "the request did not come whole within " + std::to_string(limits.timeoutseconds) +
                                       (limits.timeoutseconds == 1 ? " second" : " seconds"));
        case Refusal::withoutlength:
            return errorreply(411, "a request with a body needs its Content-Length, or Transfer-Encoding: chunked");
        case Refusal::bodyover:
            return errorreply(413, "the request body is over " + std::to_string(limits.bodybytes) + " bytes");
        case Refusal::headover:
            return errorreply(431, "the request's head is over " + std::to_string(kHeadBytes) + " bytes");
        case Refusal::busy: break;
    }
    Reply busy = errorreply(503, "the service is busy; try again shortly");
    busy.headers.emplace_back("Retry-After", "1");
    return busy;
}

std::string text(beast::string_view view) { return std::string(view.data(), view.size()); }

Request fromparsed(http::request<http::string_body>&& message, const std::string& client) {
    Request request;
    // HEAD is answered as GET, without the body.
    request.method = message.method() == http::verb::head ? "GET" : text(message.method_string());
    const std::string_view target(message.target().data(), message.target().size());
    const std::size_t question = target.find('?');
    request.path = urldecode(target.substr(0, question), false);
    if (question != std::string_view::npos) request.query = urlencodedpairs(target.substr(question + 1));
    request.body = std::move(message.body());
    request.authorization = text(message[http::field::authorization]);
    request.contenttype = text(message[http::field::content_type]);
    request.host = text(message[http::field::host]);
    request.client = client;
    return request;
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

// The listening socket, the open connections, and the workers that answer
// their requests. Each connection is read and written on one of the I/O
// threads.
struct HttpServer::Service {
    class Connection;

    Service(Handler& handler, const Limits& limits, std::ostream& log)
        : handler(handler), limits(limits), log(log), threads(makethreads()), acceptor(*threads.front()),
          pause(*threads.front()), pool(limits.workers, limits.queued) {
        for (const auto& thread : threads) waiting.push_back(net::make_work_guard(*thread));
    }

    // One line on the log for what failed below the routes; the client
    // learns only that the service failed.
    void tell(std::string_view where, std::string_view problem) {
        const std::lock_guard lock(logging);
        log << "ttafel serve: " << where << ": " << printable(problem) << std::endl;
    }

    // The routes' answer to the request, on a worker.
    Reply answer(const Request& request) {
        Reply reply;
        try {
            reply = handler.handle(request);
        } catch (const std::exception& e) {
            reply = errorreply(500, "the service failed to answer; try again later");
            reply.problem = e.what();
        }
        if (!reply.problem.empty()) tell(request.method + ' ' + printable(request.path), reply.problem);
        return reply;
    }

    static std::vector<std::unique_ptr<net::io_context>> makethreads() {
        std::vector<std::unique_ptr<net::io_context>> threads;
        for (int i = 0; i < kIoThreads; ++i) threads.push_back(std::make_unique<net::io_context>(1));
        return threads;
    }
    void accept();
    // Serves the connection, or closes it at once when the client, or all
    // clients together, have as many open as they may.
    void admit(tcp::socket socket);
    void leave(Connection* connection, const std::string& client);
    // Runs the handlers of one I/O thread until there are none left.
    void run(net::io_context& thread);

    Handler& handler;
    Limits limits;
    std::ostream& log;
    std::mutex logging;
    std::atomic<bool> stopping = false;
    std::mutex admitting;  // guards the two below
    std::unordered_set<Connection*> open;
    std::unordered_map<std::string, int> openfrom;  // by client address
    // The I/O threads' handlers, each thread its own, so that a connection's
    // handlers run one at a time on the thread it was given. Declared after
    // what the connections' destructors touch, and before the workers, whose
    // jobs hold connections.
    std::vector<std::unique_ptr<net::io_context>> threads;
    // Each kept running while connections may still come to it.
    std::vector<net::executor_work_guard<net::io_context::executor_type>> waiting;
    std::size_t next = 0;  // the thread the next connection goes to
    tcp::acceptor acceptor;  // on the first thread, as is everything of accepting
    net::steady_timer pause;  // between failed accepts
    WorkerPool pool;
};

// One client's connection: waits for a request holding no thread, reads its
// head and body within one deadline, has a worker answer it, writes the
// answer within another, and waits for the next. Its handlers run on its I/O
// thread, and on a worker while the worker has its request; the state, and
// the reads that stop() or the deadline may cancel, change under a lock.
class HttpServer::Service::Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(Service& service, tcp::socket socket, std::string client)
        : service_(service), stream_(std::move(socket)), deadline_(stream_.get_executor()), client_(std::move(client)) {}
    ~Connection() { service_.leave(this, client_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void start() {
        net::post(stream_.get_executor(), [self = shared_from_this()] { self->awaitrequest(); });
    }
    // From any thread: ends the connection if it waits for a next request or
    // is closing.
    void closeifidle() {
        net::post(stream_.get_executor(), [self = shared_from_this()] {
            const std::lock_guard lock(self->guard_);
            if (self->state_ == State::idle || self->state_ == State::closing) self->stream_.cancel();
        });
    }

private:
    enum class State { idle, reading, working, answering, closing };

    const Limits& limits() const { return service_.limits; }
    void become(State state) {
        const std::lock_guard lock(guard_);
        state_ = state;
    }

    // Nothing of the next request has come yet: the connection is kept for
    // the idle time, then closed without an answer.
    void awaitrequest() {
        if (buffer_.size() > 0) return readhead();  // it came with the one before
        if (service_.stopping) return;
        const std::lock_guard lock(guard_);
        stream_.expires_after(seconds(limits().idleseconds));
        stream_.async_read_some(buffer_.prepare(kReadSize), [self = shared_from_this()](error_code error, std::size_t n) {
            if (error) return;  // idle too long, closed by the client, or the service ends
            self->buffer_.commit(n);
            self->readhead();
        });
        state_ = State::idle;  // once the read is there for closeifidle() to cancel
    }

    // From its first byte, the head and the body of a request have one
    // deadline together, however slowly they come. It is a timer of the
    // connection's, not the stream's expiry, which would close the socket
    // and leave no way to answer 408.
    void readhead() {
        version_ = 11;
        head_ = false;
        parser_.emplace();
        parser_->header_limit(kHeadBytes);
        parser_->body_limit(limits().bodybytes);
        const std::lock_guard lock(guard_);
        state_ = State::reading;
        stream_.expires_never();
        deadline_.expires_after(seconds(limits().timeoutseconds));
        deadline_.async_wait([self = shared_from_this(), request = ++requests_](error_code error) {
            const std::lock_guard lock(self->guard_);
            // A deadline that passed as its request came whole is no longer this request's.
            if (error || self->state_ != State::reading || self->requests_ != request) return;
            self->late_ = true;
            self->stream_.cancel();
        });
        http::async_read_header(stream_, buffer_, *parser_,
                                [self = shared_from_this()](error_code error, std::size_t) { self->onhead(error); });
    }

    void onhead(error_code error) {
        if (late_) return refuse(Refusal::late);
        if (parser_->is_header_done()) {
            version_ = parser_->get().version();
            head_ = parser_->get().method() == http::verb::head;
        }
        // By its Content-Length: refused before any of it is read.
        if (error == http::error::body_limit) return refuse(Refusal::bodyover);
        if (error == http::error::header_limit) return refuse(Refusal::headover);
        if (error) return failed(error);
        const http::verb method = parser_->get().method();
        const bool takesbody = method == http::verb::post || method == http::verb::put || method == http::verb::patch;
        // Without either, the body would be taken as empty, and the client
        // would wait for an answer to what it still sends.
        if (takesbody && !parser_->content_length() && !parser_->chunked()) return refuse(Refusal::withoutlength);
        if (parser_->is_done()) return work();
        if (!beast::iequals(parser_->get()[http::field::expect], "100-continue")) return readbody();
        // The client waits for this before it sends the body.
        const auto goahead = std::make_shared<http::response<http::empty_body>>(http::status::continue_, version_);
        http::async_write(stream_, *goahead, [self = shared_from_this(), goahead](error_code error, std::size_t) {
            if (self->late_) return self->refuse(Refusal::late);
            if (!error) self->readbody();
        });
    }

    void readbody() {
        http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](error_code error, std::size_t) { self->onbody(error); });
    }

    void onbody(error_code error) {
        if (late_) return refuse(Refusal::late);
        if (error == http::error::body_limit) return refuse(Refusal::bodyover);
        if (error) return failed(error);
        work();
    }

    // What is not HTTP is answered; a request the client broke off, or a
    // connection gone, ends the connection.
    void failed(error_code error) {
        deadline_.cancel();
        if (error.category() == http::make_error_code(http::error::bad_method).category() &&
            error != http::error::end_of_stream && error != http::error::partial_message)
            refuse(Refusal::malformed);
    }

    // The request goes to a worker, or is answered busy at once when too
    // many wait for one.
    void work() {
        become(State::working);
        deadline_.cancel();
        http::request<http::string_body> message = parser_->release();
        keepalive_ = message.keep_alive();
        auto job = [self = shared_from_this(), request = fromparsed(std::move(message), client_),
                    running = net::make_work_guard(stream_.get_executor())] { self->answerfromworker(request); };
        if (!service_.pool.enqueue(std::move(job))) answer(refusal(Refusal::busy, limits()), true);
    }

    // On the worker, while nothing else touches the connection: the answer
    // is written as far as the socket takes it at once, and the I/O thread
    // writes the rest, so that a slow reader holds no worker. The client has
    // its answer without waiting for the I/O thread to wake.
    void answerfromworker(const Request& request) {
        prepare(service_.answer(request), false);
        error_code error;
        while (!error && !serializer_->is_done()) http::write_some(stream_.socket(), *serializer_, error);
        become(State::answering);
        if (error && error != net::error::would_block) return;
        if (serializer_->is_done()) return answered();
        writerest();
    }

    void refuse(Refusal why) { answer(refusal(why, limits()), true); }

    // On the I/O thread.
    void answer(Reply reply, bool close) {
        become(State::answering);
        deadline_.cancel();
        prepare(std::move(reply), close);
        writerest();
    }

    void prepare(Reply reply, bool close) {
        response_ = {};
        response_.version(version_);
        response_.result(static_cast<unsigned>(reply.status));
        response_.set(http::field::content_type, reply.contenttype);
        for (const auto& [name, value] : reply.headers) response_.insert(name, value);
        // Such answers have no body (and the library refuses one with them).
        const bool bodiless = reply.status < 200 || reply.status == 204 || reply.status == 304;
        if (!bodiless) response_.body() = std::move(reply.body);
        response_.prepare_payload();
        if (head_) response_.body().clear();  // the length stays that of GET's body
        response_.keep_alive(keepalive_ && !close && !service_.stopping);
        serializer_.emplace(response_);
    }

    // Within the time for writing.
    void writerest() {
        stream_.expires_after(seconds(limits().timeoutseconds));
        http::async_write(stream_, *serializer_, [self = shared_from_this()](error_code error, std::size_t) {
            if (!error) self->answered();
        });
    }

    // The connection waits for the next request, or closes.
    void answered() {
        if (response_.keep_alive()) return awaitrequest();
        linger();
    }

    // Closing after an answer: nothing more is sent, and what the client
    // still sends is read and dropped until it closes too, or for a moment.
    void linger() {
        const std::lock_guard lock(guard_);
        error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.expires_after(kLinger);
        drain();
        state_ = State::closing;
    }

    void drain() {
        buffer_.clear();
        stream_.async_read_some(buffer_.prepare(kReadSize), [self = shared_from_this()](error_code error, std::size_t) {
            if (!error) self->drain();
        });
    }

    Service& service_;
    beast::tcp_stream stream_;
    net::steady_timer deadline_;  // of the request being read
    std::string client_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    http::response<http::string_body> response_;
    std::optional<http::response_serializer<http::string_body>> serializer_;  // of response_
    std::mutex guard_;
    State state_ = State::answering;  // until it first waits for a request
    unsigned requests_ = 0;           // read so far, counting the one being read
    bool late_ = false;       // the request's deadline passed
    unsigned version_ = 11;   // of the request, for its answer
    bool head_ = false;       // the request is HEAD
    bool keepalive_ = false;  // the client keeps the connection open
};

void HttpServer::Service::accept() {
    net::io_context& thread = *threads[next];
    next = (next + 1) % threads.size();
    acceptor.async_accept(thread, [this](error_code error, tcp::socket socket) {
        if (!acceptor.is_open()) return;  // the service ends
        if (error == net::error::connection_aborted) return accept();
        if (error) {
            tell("cannot accept a connection", error.message());
            pause.expires_after(kAcceptPause);
            pause.async_wait([this](error_code waited) {
                if (!waited && acceptor.is_open()) accept();
            });
            return;
        }
        admit(std::move(socket));
        accept();
    });
}

void HttpServer::Service::admit(tcp::socket socket) {
    error_code error;
    const tcp::endpoint peer = socket.remote_endpoint(error);
    if (error) return;
    std::string client = peer.address().to_string();
    // Without it a small answer waits for the client's acknowledgement of the
    // one before: a few hundred requests a second instead of tens of thousands.
    socket.set_option(tcp::no_delay(true), error);
    // A worker's write to it never waits.
    socket.non_blocking(true, error);
    std::shared_ptr<Connection> connection;
    {
        const std::lock_guard lock(admitting);
        const auto [from, added] = openfrom.try_emplace(client, 0);
        if (stopping || open.size() >= static_cast<std::size_t>(limits.connections) ||
            from->second >= limits.connectionsperaddress) {
            if (added) openfrom.erase(from);
            return;  // the socket closes as it goes
        }
        ++from->second;
        connection = std::make_shared<Connection>(*this, std::move(socket), std::move(client));
        open.insert(connection.get());
    }
    // Outside the lock: the connection may have ended on its thread by the
    // time this reference goes, which then calls leave().
    connection->start();
}

void HttpServer::Service::leave(Connection* connection, const std::string& client) {
    const std::lock_guard lock(admitting);
    open.erase(connection);
    const auto from = openfrom.find(client);
    if (from != openfrom.end() && --from->second == 0) openfrom.erase(from);
}

void HttpServer::Service::run(net::io_context& thread) {
    for (;;) {
        try {
            thread.run();
            return;
        } catch (const std::exception& e) {
            // What threw has ended its connection; the others go on.
            tell("a connection failed", e.what());
        }
    }
}

HttpServer::HttpServer(Handler& handler, const Limits& limits, std::ostream& log)
    : service_(std::make_unique<Service>(handler, limits, log)) {}

HttpServer::~HttpServer() { stop(); }

std::optional<std::string> HttpServer::listen(ListenAddress& address) {
    Service& service = *service_;
    const std::string problem = "cannot listen on " + address.host + ":" + std::to_string(address.port) + ": ";
    error_code error;
    tcp::resolver resolver(*service.threads.front());
    const auto found = resolver.resolve(address.host, std::to_string(address.port),
                                        tcp::resolver::passive | tcp::resolver::numeric_service, error);
    if (error) return problem + error.message();
    for (const auto& entry : found) {
        tcp::acceptor& acceptor = service.acceptor;
        acceptor.open(entry.endpoint().protocol(), error);
        if (!error) acceptor.set_option(tcp::acceptor::reuse_address(true), error);
        if (!error) acceptor.bind(entry.endpoint(), error);
        if (!error) acceptor.listen(std::max(service.limits.queued, kLeastBacklog), error);
        if (!error) {
            address.port = acceptor.local_endpoint().port();
            return std::nullopt;
        }
        error_code ignored;
        acceptor.close(ignored);
    }
    return problem + error.message();
}

void HttpServer::serve() {
    Service& service = *service_;
    net::post(service.acceptor.get_executor(), [&service] { service.accept(); });
    std::vector<std::thread> others;
    for (std::size_t i = 1; i < service.threads.size(); ++i)
        others.emplace_back([&service, i] { service.run(*service.threads[i]); });
    service.run(*service.threads.front());
    for (std::thread& t : others) t.join();
    service.pool.shutdown();
}

void HttpServer::stop() {
    Service& service = *service_;
    if (service.stopping.exchange(true)) return;
    net::post(service.acceptor.get_executor(), [&service] {
        error_code ignored;
        service.acceptor.close(ignored);
        service.pause.cancel();
        for (auto& running : service.waiting) running.reset();
    });
    std::vector<std::shared_ptr<Service::Connection>> open;
    {
        const std::lock_guard lock(service.admitting);
        for (Service::Connection* connection : service.open)
            if (auto alive = connection->weak_from_this().lock()) open.push_back(std::move(alive));
    }
    for (const auto& connection : open) connection->closeifidle();
}

}  // namespace ttafel::service
