#include "collection/sqlite_database.h"

#include <sqlite3.h>

#include <unordered_map>

namespace ttafel::collection {

namespace {

// How long a writer waits for the one before it.
constexpr int kBusyMilliseconds = 10000;
// The file's pages each connection keeps, in bytes: enough for the upper
// levels of the indexes a search goes through. A pool holds many
// connections, and the system keeps the file's pages for all of them.
constexpr int kCacheBytes = 512 * 1024;

// The library's settings for the whole process, made once before its first
// connection: without statistics of its memory, which it would otherwise
// keep under one lock that every allocation of every connection takes.
void configurelibrary() {
    static const bool configured = [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return sqlite3_initialize() == SQLITE_OK;
    }();
    (void)configured;
}

class SqliteRow : public Row {
public:
    explicit SqliteRow(sqlite3_stmt* statement) : statement_(statement) {}
    std::int64_t integer(int column) const override { return sqlite3_column_int64(statement_, column); }
    std::string_view text(int column) const override {
        const void* bytes = sqlite3_column_blob(statement_, column);
        const int size = sqlite3_column_bytes(statement_, column);
        return bytes ? std::string_view(static_cast<const char*>(bytes), static_cast<std::size_t>(size)) : "";
    }

private:
    sqlite3_stmt* statement_;
};

class SqliteConnection : public Connection {
public:
    explicit SqliteConnection(const std::string& path) {
        configurelibrary();
        const int opened = sqlite3_open_v2(path.c_str(), &db_,
                                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (opened != SQLITE_OK) {
            const std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(opened);
            sqlite3_close(db_);
            throw DatabaseError("cannot open " + path + ": " + message, true);
        }
        sqlite3_busy_timeout(db_, kBusyMilliseconds);
        try {
            // Every commit is on disk before it is answered.
            script("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON; PRAGMA cache_size=-" +
                   std::to_string(kCacheBytes / 1024));
        } catch (...) {
            sqlite3_close(db_);
            throw;
        }
    }
    ~SqliteConnection() override {
        for (auto& [sql, statement] : statements_) sqlite3_finalize(statement);
        sqlite3_close(db_);
    }

    Dialect dialect() const override { return Dialect::Sqlite; }

    void script(std::string_view sql) override {
        char* error = nullptr;
        if (sqlite3_exec(db_, std::string(sql).c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string message = error ? error : sqlite3_errmsg(db_);
            sqlite3_free(error);
            fail(message);
        }
    }

    void run(const std::string& sql, std::span<const Value> parameters, const RowSink& each) override {
        sqlite3_stmt* statement = prepared(sql);
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        for (std::size_t i = 0; i < parameters.size(); ++i) bind(statement, i, parameters[i]);
        const SqliteRow row(statement);
        int stepped;
        while ((stepped = sqlite3_step(statement)) == SQLITE_ROW)
            if (each) each(row);
        const bool done = stepped == SQLITE_DONE;
        sqlite3_reset(statement);
        if (!done) fail(sqlite3_errmsg(db_));
    }

    void beginwrite() override { run("BEGIN IMMEDIATE", {}, {}); }
    void beginread() override { run("BEGIN DEFERRED", {}, {}); }
    void commit() override { run("COMMIT", {}, {}); }
    void rollback() override {
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    bool healthy() const override { return sqlite3_get_autocommit(db_) != 0; }

private:
    [[noreturn]] void fail(const std::string& message) const {
        const int code = sqlite3_errcode(db_);
        const bool unavailable = code == SQLITE_BUSY || code == SQLITE_LOCKED || code == SQLITE_CANTOPEN ||
                                 code == SQLITE_IOERR || code == SQLITE_FULL || code == SQLITE_READONLY;
        throw DatabaseError(message, unavailable);
    }

    sqlite3_stmt* prepared(const std::string& sql) {
        if (auto found = statements_.find(sql); found != statements_.end()) return found->second;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &statement,
                               nullptr) != SQLITE_OK)
            fail(sqlite3_errmsg(db_));
        statements_.emplace(sql, statement);
        return statement;
    }

    // Parameters are written $1, $2, ...: SQLite numbers them in the order
    // they first appear, so each is looked up by its name.
    void bind(sqlite3_stmt* statement, std::size_t i, const Value& value) {
        const std::string name = "$" + std::to_string(i + 1);
        const int index = sqlite3_bind_parameter_index(statement, name.c_str());
        if (index == 0) return;  // a parameter the statement does not use
        int bound = SQLITE_OK;
        if (const auto* number = std::get_if<std::int64_t>(&value)) {
            bound = sqlite3_bind_int64(statement, index, *number);
        } else if (const auto* text = std::get_if<std::string_view>(&value)) {
            // An empty view may have no data, which SQLite would take for NULL.
            bound = sqlite3_bind_text64(statement, index, text->empty() ? "" : text->data(), text->size(),
                                        SQLITE_STATIC, SQLITE_UTF8);
        } else if (const Bytes& bytes = std::get<Bytes>(value); bytes.bytes.empty()) {
            bound = sqlite3_bind_zeroblob(statement, index, 0);
        } else {
            bound = sqlite3_bind_blob64(statement, index, bytes.bytes.data(), bytes.bytes.size(), SQLITE_STATIC);
        }
        if (bound != SQLITE_OK) fail(sqlite3_errmsg(db_));
    }

    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> statements_;
};

}  // namespace

std::unique_ptr<Connection> opensqlite(const std::string& path) { return std::make_unique<SqliteConnection>(path); }

}  // namespace ttafel::collection
