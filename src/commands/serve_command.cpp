/*
 * Turns the command line into limits, a listen address and an optional mailer, then runs the HTTP
 * service until it is told to stop. The limits, the address and the mail options are checked
 * before the store is opened, so a mistake in them leaves the collection untouched. Store, API,
 * site and server are then built in that order, each on earlier ones, and are destroyed in
 * reverse. A second thread serves while the calling thread waits for the stop and then shuts the
 * server down.
 */
#include "commands/serve_command.h"

#include <signal.h>

#include <atomic>
#include <ostream>
#include <thread>

#include "commands/collection_store.h"
#include "commands/exit_status.h"
#include "commands/program_name.h"
#include "platform/text_forms.h"
#include "platform/heap.h"
#include "platform/stop_signals.h"
#include "service/api.h"
#include "service/http_server.h"
#include "web/mailer.h"
#include "web/site.h"

namespace ttafel::commands {

namespace {

// A loopback address: without --listen, only programs on this machine can connect.
constexpr std::string_view kDefaultListen = "127.0.0.1:8080";

// The defaults named in these texts are only words. The values in force come from kDefaultListen
// and from service::Limits as constructed, so a change there needs the same change here.
constexpr OptionEntry kOptions[] = {
    kDatabaseOption,
    {"listen", 0, "HOST:PORT", "where to listen (default 127.0.0.1:8080; port 0: a free one)"},
    {"max-body", 0, "BYTES", "the largest request body (default 1048576)"},
    {"max-lines", 0, "N", "the most data lines of one Tiny Tafel (default 10000)"},
    {"writes-per-minute", 0, "N", "writes of one client address (default 30)"},
    {"timeout", 0, "SECONDS", "to read a whole request, or write an answer (default 10)"},
    {"idle", 0, "SECONDS", "how long an idle connection is kept (default 2)"},
    {"connections", 0, "N", "open connections in all (default 512)"},
    {"client-connections", 0, "N", "open connections of one client address (default 64)"},
    {"workers", 0, "N", "requests served at once (default 16)"},
    {"queue", 0, "N", "requests waiting for a worker (default 64)"},
    {"matches", 0, "N", "matches computed at once (default 4)"},
    {"candidates", 0, "N", "stored lines ranked per Soundex code (default 1000)"},
    {"mail-command", 0, "CMD", "mail notices and messages by CMD, as 'sendmail -t'"},
    {"public-url", 0, "URL", "where visitors reach the collection, for mailed links"},
};

// A numeric option: its name, its bounds, and the limit it sets.
struct NumberOption {
    std::string_view name;
    int smallest, largest;
    // A pointer to member, so that one loop can set a different int field for each row.
    int service::Limits::*limit;
};
// readlimits walks these rows; an option also needs its entry in kOptions. The body limit has no
// row because these pointers reach int fields only, and it is set through a cast to std::size_t.
constexpr NumberOption kNumbers[] = {
    {"max-lines", 1, 1'000'000, &service::Limits::datalines},
    {"writes-per-minute", 1, 1'000'000, &service::Limits::writesperminute},
    {"timeout", 1, 3600, &service::Limits::timeoutseconds},
    {"idle", 1, 3600, &service::Limits::idleseconds},
    {"connections", 1, 1'000'000, &service::Limits::connections},
    {"client-connections", 1, 1'000'000, &service::Limits::connectionsperaddress},
    {"workers", 1, 1024, &service::Limits::workers},
    {"queue", 1, 100'000, &service::Limits::queued},
    {"matches", 1, service::kMostMatchesAtOnce, &service::Limits::matchesatonce},
    {"candidates", 1, 1'000'000, &service::Limits::candidatespercode},
};
// 1 << 30 is 1,073,741,824, which still fits a 32-bit int.
constexpr int kLargestBody = 1 << 30;
// Heaps for all the service's threads: few, so that what a match freed is
// there for the next, and as many as the matches computed at once by
// default, which then seldom wait for one another's heap; with two, the
// workers waited for each other at every allocation (lines by Soundex came
// at half the rate).
constexpr int kHeaps = 4;

// Gives nothing when all numbers are good, else the message for the first bad one: for --workers
// it reads "--workers takes a number from 1 to 1024". Options not given leave their limits as they
// were. Rows before the bad one are already stored by then, so the caller must drop the limits
// after a problem.
std::optional<std::string> readlimits(const Arguments& args, service::Limits& limits) {
    for (const NumberOption& option : kNumbers) {
        const auto given = args.value(option.name);
        if (!given) continue;
        const auto n = parsenumber(*given, option.smallest, option.largest);
        if (!n)
            return "--" + std::string(option.name) + " takes a number from " + std::to_string(option.smallest) +
                   " to " + std::to_string(option.largest);
        limits.*option.limit = *n;
    }
    if (const auto given = args.value("max-body")) {
        const auto n = parsenumber(*given, 1, kLargestBody);
        if (!n) return "--max-body takes a number of bytes from 1 to " + std::to_string(kLargestBody);
        limits.bodybytes = static_cast<std::size_t>(*n);
    }
    return std::nullopt;
}

int runserve(const CommandEntry& entry, const Arguments& args, Streams& io, System&) {
    const std::string prefix = std::string(kProgramName) + " " + std::string(entry.name) + ": ";
    service::Limits limits;
    if (const auto problem = readlimits(args, limits)) {
        showusageerror(entry, *problem, io.err);
        return kStatusTrouble;
    }
    const std::string_view listen = args.value("listen").value_or(kDefaultListen);
    std::optional<service::ListenAddress> address = service::parselisten(listen);
    if (!address) {
        showusageerror(entry, "--listen takes HOST:PORT, as 127.0.0.1:8080 or [::1]:8080", io.err);
        return kStatusTrouble;
    }
    // Stays empty without --mail-command, and the site then gets a null pointer. Declared before
    // the site, so that it outlives it.
    std::optional<web::Mailer> mailer;
    if (const auto command = args.value("mail-command")) {
        auto words = web::splitcommand(*command);
        if (!words) {
            showusageerror(entry, "--mail-command takes a command and its arguments, as 'sendmail -t'", io.err);
            return kStatusTrouble;
        }
        std::string siteurl(args.value("public-url").value_or(""));
        while (!siteurl.empty() && siteurl.back() == '/') siteurl.pop_back();
        if (!siteurl.starts_with("http://") && !siteurl.starts_with("https://")) {
            showusageerror(entry, "--mail-command needs --public-url, the collection's http:// or https:// address "
                                  "as its visitors reach it, for the links it mails", io.err);
            return kStatusTrouble;
        }
        mailer.emplace(std::move(*words), std::move(siteurl));
    }

    // A client that goes away mid-answer is the connection's end, not the service's.
    ::signal(SIGPIPE, SIG_IGN);
    platform::StopSignals stops;  // before any thread starts
    platform::sharefewheaps(kHeaps);
    const std::unique_ptr<collection::Store> store = opencollection(args, prefix, io.err);
    if (!store) return kStatusTrouble;
    service::Api api(*store, limits);
    collection::StoreResult<std::string> secret = web::formsecret(*store);
    collection::StoreResult<collection::Done> ready = store->readyformatches();
    // Both steps have run by now, and the secret's error is told before the other. A result that
    // holds a value gives a null pointer here and is passed over. Past this loop both hold values,
    // which the std::get on the secret relies on.
    for (const auto* error : {std::get_if<collection::StoreError>(&secret), std::get_if<collection::StoreError>(&ready)}) {
        if (!error) continue;
        io.err << prefix << printable(error->message) << '\n';
        return kStatusTrouble;
    }
    // Reading every stored line into the index left free room among what it
    // keeps, which the heap would hold on to otherwise.
    platform::releasefreememory();
    web::Site site(*store, api, limits, std::move(std::get<std::string>(secret)), mailer ? &*mailer : nullptr);
    service::HttpServer server(site, limits, io.err);
    // Listening starts before the serving thread exists, so a failure can simply return; leaving
    // with a thread not yet joined would terminate the program.
    if (const auto problem = server.listen(*address)) {
        io.err << prefix << printable(*problem) << '\n';
        return kStatusTrouble;
    }
    io.out << "listening on " << service::serviceurl(*address) << std::endl;

    // Tells a stop asked for below from serve() returning by itself. Atomic, because one thread
    // writes it while the other reads it.
    std::atomic<bool> stopping = false;
    std::thread serving([&] {
        server.serve();
        // When serve() ends unasked, this ends the wait below, which would otherwise go on until a
        // signal came.
        if (!stopping) stops.interrupt();
    });
    stops.wait();
    // Set before stop(), so that the serving thread finds it true when serve() returns because of
    // that call.
    stopping = true;
    server.stop();
    // The thread uses server, stops and stopping by reference, so it must end before they go out
    // of scope.
    serving.join();
    return kStatusSuccess;
}

constexpr std::string_view kDetails =
    "Takes in Tiny Tafels over HTTP, checks and stores them, and matches anyone's\n"
    "Tiny Tafel against all of them. Once it takes connections it prints\n"
    "'listening on http://HOST:PORT/'. SIGINT or SIGTERM ends it after the requests\n"
    "in flight are answered, with status 0. For example:\n"
    "  ttafel serve                    collection.sqlite here, on 127.0.0.1:8080\n"
    "  ttafel serve --db /srv/tt/collection.sqlite --listen 0.0.0.0:8080\n"
    "  ttafel serve --db postgresql://tt@db.example.org/collection\n"
    "Several services on one PostgreSQL database are one service. The routes are\n"
    "listed in ttafel(1).\n";

}  // namespace

// The entry is built at the first call and lives until the program ends, so callers may keep the
// reference.
const CommandEntry& servecommand() {
    static const CommandEntry entry{
        .name = "serve",
        .operands = "",
        .purpose = "check, store and match Tiny Tafels over HTTP: the shared collection",
        .options = kOptions,
        .minoperands = 0,
        .maxoperands = 0,
        .details = kDetails,
        .run = runserve,
    };
    return entry;
}

}  // namespace ttafel::commands
