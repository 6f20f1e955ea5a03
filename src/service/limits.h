#pragma once
// What the service takes from one request, one client and all of them at
// once. Each is an option of `ttafel serve`, with these defaults.
#include <cstddef>

namespace ttafel::service {

inline constexpr int kMostMatchesAtOnce = 1024;

struct Limits {
    std::size_t bodybytes = 1024 * 1024;  // a request body; more is refused unread
    int datalines = 10'000;               // data lines of one Tiny Tafel
    int writesperminute = 30;             // submissions, replacements and removals per client address
    int timeoutseconds = 10;              // for reading a request's head and body, and for writing its answer
    int idleseconds = 2;                  // a connection kept open for the next request
    int connections = 512;                // open connections in all; more are closed at once
    int connectionsperaddress = 64;       // open connections of one client address; more are closed at once
    int workers = 16;                     // requests served at once
    int queued = 64;                      // requests waiting for a worker; more are answered busy
    int matchesatonce = 4;                // matches computed at once; more wait their turn
    int candidatespercode = 1000;         // stored lines of each code of mine ranked in a match
    int pagelimit = 1000;                 // matches or lines in one answer at most
};

}  // namespace ttafel::service
