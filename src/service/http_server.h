#pragma once
// The service on a socket: HTTP/1.1 read and written on a few threads that
// never wait for a client, each request handed to the routes on a worker,
// with the limits on bodies, time and connections applied before a route
// sees it.
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "service/api.h"
#include "service/limits.h"

namespace ttafel::service {

// Where the service listens: "HOST:PORT", the host an address or a name, an
// IPv6 address in brackets ("[::1]:8080"); port 0 takes a free one.
struct ListenAddress {
    std::string host;
    int port = 0;
};
std::optional<ListenAddress> parselisten(std::string_view text);

// "http://HOST:PORT/", the host in brackets when it is an IPv6 address.
std::string serviceurl(const ListenAddress& address);

class HttpServer {
public:
    // What fails below the routes is told on `log`, a line each.
    HttpServer(Handler& handler, const Limits& limits, std::ostream& log);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds and starts listening; connections wait from then on. Gives what
    // went wrong, or nothing; address.port is then the port bound.
    std::optional<std::string> listen(ListenAddress& address);
    // Serves connections until stop(), then returns once every request
    // taken has been answered.
    void serve();
    // From any thread: no new connections, and none kept open idle.
    void stop();

private:
    struct Service;
    std::unique_ptr<Service> service_;
};

}  // namespace ttafel::service
