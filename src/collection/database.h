#pragma once
// What the collection's store needs of a database, so that one store speaks
// to SQLite and to PostgreSQL alike: statements with bound parameters, rows,
// transactions, and a pool of connections shared by threads. Failures are
// thrown as DatabaseError inside the store and leave it as a StoreError.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ttafel::collection {

struct DatabaseError : std::runtime_error {
    DatabaseError(const std::string& message, bool unavailable = false)
        : std::runtime_error(message), unavailable(unavailable) {}
    bool unavailable;  // the database cannot be reached, rather than refusing a statement
};

// Bytes kept as they are, not as text.
struct Bytes {
    std::string_view bytes;
};
using Value = std::variant<std::int64_t, std::string_view, Bytes>;

// The text with each NUL byte and each byte that is not UTF-8 replaced by
// U+FFFD: PostgreSQL takes neither in a text, and both back ends keep the
// same.
std::string cleantext(std::string_view text);

class Row {
public:
    virtual ~Row() = default;
    virtual std::int64_t integer(int column) const = 0;
    virtual std::string_view text(int column) const = 0;  // also the bytes of a Bytes column
};

enum class Dialect { Sqlite, Postgres };

class Connection {
public:
    using RowSink = std::function<void(const Row&)>;
    virtual ~Connection() = default;
    virtual Dialect dialect() const = 0;
    // Statements without parameters, one or several: the schema.
    virtual void script(std::string_view sql) = 0;
    // One statement; parameters are written $1, $2, ... in both dialects.
    // The statement is prepared once per connection and kept.
    virtual void run(const std::string& sql, std::span<const Value> parameters, const RowSink& each = {}) = 0;
    // A transaction that will write: the writers take turns from here on.
    virtual void beginwrite() = 0;
    // A transaction that only reads, seeing one state of the collection.
    virtual void beginread() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    // Whether the connection can still be used after a failure.
    virtual bool healthy() const = 0;
};

// Connections opened as they are needed, at most `most` at a time; a caller
// beyond that waits for one to be given back.
class ConnectionPool {
public:
    using Opener = std::function<std::unique_ptr<Connection>()>;
    ConnectionPool(Opener opener, std::size_t most);

    class Lease {
    public:
        Lease(ConnectionPool& pool, std::unique_ptr<Connection> connection)
            : pool_(pool), connection_(std::move(connection)) {}
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        ~Lease() { pool_.giveback(std::move(connection_)); }
        Connection& operator*() const { return *connection_; }
        Connection* operator->() const { return connection_.get(); }

    private:
        ConnectionPool& pool_;
        std::unique_ptr<Connection> connection_;
    };
    Lease take();

private:
    void giveback(std::unique_ptr<Connection> connection);

    Opener opener_;
    std::size_t most_;
    std::mutex mutex_;
    std::condition_variable returned_;
    std::vector<std::unique_ptr<Connection>> idle_;
    std::size_t open_ = 0;  // idle or leased
};

}  // namespace ttafel::collection
