/*
 * Runs a service handler on a thread of the test process and gives tests plain TCP sockets to
 * reach it. The constructor listens before it starts the thread, so connections can be made as
 * soon as it returns, and the destructor stops the server before joining. The socket functions
 * work on bare descriptors that the caller has to close. Both receiving functions share one loop
 * with a single deadline and differ only in whether a complete answer ends it.
 */
#include "service/served_api.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <thread>

namespace ttafel::testing {

ServedApi::ServedApi(service::Handler& handler, const service::Limits& limits) : server_(handler, limits, std::cerr) {
    // listen() gives something true when it fails. No thread is started then, which is why the
    // destructor asks joinable() first.
    if (!server_.listen(address_)) serving_ = std::thread([this] { server_.serve(); });
}

ServedApi::~ServedApi() {
    // The join waits for serve() to return, so the stop has to come before it.
    server_.stop();
    if (serving_.joinable()) serving_.join();
}

httplib::Client ServedApi::client() const {
    httplib::Client client("127.0.0.1", address_.port);
    client.set_read_timeout(30, 0);
    return client;
}

int connectlocal(int port, const char* from) {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sockaddr_in here{};
    here.sin_family = AF_INET;
    // The port in `here` stays 0, which lets the system pick a free one while the source address
    // is fixed.
    const bool bound = !from || (inet_pton(AF_INET, from, &here.sin_addr) == 1 &&
                                 bind(s, reinterpret_cast<const sockaddr*>(&here), sizeof here) == 0);
    if (s < 0 || !bound || connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        if (s >= 0) close(s);
        return -1;
    }
    return s;
}

bool sendall(int socket, std::string_view bytes) {
    while (!bytes.empty()) {
        // Writing to a connection the other end has closed would raise SIGPIPE and end the test
        // program; with MSG_NOSIGNAL it is an ordinary error. A send may also take only some of
        // the bytes, hence the loop.
        const ssize_t n = send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

namespace {

// The bytes waiting to be read by the far end of the IPv4 connection from
// local port `from` to local port `to`, from /proc/net/tcp; nothing when it
// is not listed.
std::optional<unsigned long> unreadbytes(unsigned from, unsigned to) {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);  // the heading
    while (std::getline(table, line)) {
        // "sl: LOCAL_HEX_IP:PORT REMOTE_HEX_IP:PORT STATE TX_QUEUE:RX_QUEUE ..."
        std::istringstream fields(line);
        // Ports and queue sizes are in hexadecimal after the colon: a local field ending in :1F90
        // is port 8080, and a queue field ending in :0000002C means 44 bytes unread.
        std::string slot, local, remote, state, queues;
        if (!(fields >> slot >> local >> remote >> state >> queues)) continue;
        const auto port = [](const std::string& address) {
            return std::stoul(address.substr(address.find(':') + 1), nullptr, 16);
        };
        // Both ends of a loopback connection have a row, with the ports swapped. Asking for `to`
        // as the local port picks the service's end, whose receive queue is the one that counts.
        if (port(local) == to && port(remote) == from)
            return std::stoul(queues.substr(queues.find(':') + 1), nullptr, 16);
    }
    return std::nullopt;
}

unsigned portof(int socket, bool peer) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    const int got = peer ? getpeername(socket, reinterpret_cast<sockaddr*>(&address), &length)
                         : getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
    return got == 0 ? ntohs(address.sin_port) : 0;
}

// Whether `received` holds a whole answer.
bool whole(const std::string& received) {
    const std::size_t head = received.find("\r\n\r\n");
    if (head == std::string::npos) return false;
    std::size_t length = 0;
    // A Content-Length found after the head belongs to the body and is ignored; without one the
    // answer is complete at the blank line. With the head ending at 60 and a length of 25, 60 + 4
    // + 25 = 89 bytes are needed.
    if (const std::size_t at = received.find("Content-Length: "); at != std::string::npos && at < head)
        length = std::stoul(received.substr(at + 16));
    return received.size() >= head + 4 + length;
}

std::string receive(int socket, int seconds, bool oneanswer) {
    std::string received;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        // Each poll gets only what is left until the deadline, so a sender that trickles bytes
        // cannot stretch the wait.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{socket, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        char buffer[4096];
        const ssize_t n = recv(socket, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        received.append(buffer, static_cast<std::size_t>(n));
        if (oneanswer && whole(received)) break;
    }
    return received;
}

}  // namespace

bool waituntilread(int socket, int seconds) {
    const unsigned from = portof(socket, false), to = portof(socket, true);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        // An empty optional is not equal to 0, so a connection missing from the table keeps the
        // loop waiting and does not pass for one that was read.
        if (unreadbytes(from, to) == 0ul) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::string receiveall(int socket, int seconds) { return receive(socket, seconds, false); }

std::string receiveanswer(int socket, int seconds) { return receive(socket, seconds, true); }

}  // namespace ttafel::testing
