#pragma once
// The service's routes (or another handler) on a socket of this process, on
// a free port, for as long as the object lives; and plain sockets to talk to
// it byte by byte.
#include <httplib.h>

#include <string>
#include <string_view>
#include <thread>

#include "service/api.h"
#include "service/http_server.h"

namespace ttafel::testing {

class ServedApi {
public:
    ServedApi(service::Handler& handler, const service::Limits& limits);
    ~ServedApi();
    ServedApi(const ServedApi&) = delete;
    ServedApi& operator=(const ServedApi&) = delete;

    int port() const { return address_.port; }
    httplib::Client client() const;

private:
    service::HttpServer server_;
    service::ListenAddress address_{"127.0.0.1", 0};
    std::thread serving_;
};

// A connection to 127.0.0.1:port, or -1; from the loopback address `from`
// (as 127.0.0.2) where one is given.
int connectlocal(int port, const char* from = nullptr);
bool sendall(int socket, std::string_view bytes);
// Waits until the service on this machine has read every byte sent to it on
// the connection, as the system's table of connections shows (Linux); false
// if `seconds` pass first.
bool waituntilread(int socket, int seconds);
// What the other end sends until it closes the connection or `seconds` pass.
std::string receiveall(int socket, int seconds);
// One answer: its head and as much body as its Content-Length says, or what
// came until the connection closed or `seconds` passed.
std::string receiveanswer(int socket, int seconds);

}  // namespace ttafel::testing
