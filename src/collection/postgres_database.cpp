/*
 * Carries the collection's SQL to a PostgreSQL server through libpq and hands the rows back.
 * Opening gives a connection that prepares a statement the first time its text is run and
 * afterwards executes it by name, binding integers as text and other values as bytes with a
 * length. A result is checked before its rows are offered to the caller's sink, and a failure
 * becomes a DatabaseError that says whether the server was unavailable. Rows are views into that
 * result, so what a sink wants to keep it must copy before run() returns.
 */
#include "collection/postgres_database.h"

#include <libpq-fe.h>

#include <charconv>
#include <unordered_map>

namespace ttafel::collection {

namespace {

// The type of bytea columns, which come back as hex text.
constexpr Oid kByteaType = 17;

int hexdigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

// Owns nothing of the result: the row, and the texts it returns, must not outlive the PGresult. A
// decoded bytea text ends sooner, with the row object itself.
class PostgresRow : public Row {
public:
    PostgresRow(const PGresult* result, int row) : result_(result), row_(row) {}
    // A value with no leading number, such as the empty text libpq gives for NULL, leaves the 0
    // set here.
    std::int64_t integer(int column) const override {
        const char* value = PQgetvalue(result_, row_, column);
        std::int64_t number = 0;
        std::from_chars(value, value + PQgetlength(result_, row_, column), number);
        return number;
    }
    std::string_view text(int column) const override {
        const std::string_view value(PQgetvalue(result_, row_, column),
                                     static_cast<std::size_t>(PQgetlength(result_, row_, column)));
        if (PQftype(result_, column) != kByteaType || !value.starts_with("\\x")) return value;
        // Kept by column, so that decoding one column leaves the text returned for another intact;
        // asking for the same column again rewrites the same bytes.
        std::string& bytes = decoded_[column];
        // Decoding starts behind the two characters of the prefix and takes two digits for a byte:
        // \x4142 gives 4*16+1 = 65 and 4*16+2 = 66, the text AB.
        bytes.clear();
        for (std::size_t i = 2; i + 1 < value.size(); i += 2)
            bytes += static_cast<char>(hexdigit(value[i]) * 16 + hexdigit(value[i + 1]));
        return bytes;
    }

private:
    const PGresult* result_;
    int row_;
    mutable std::unordered_map<int, std::string> decoded_;
};

struct ResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

class PostgresConnection : public Connection {
public:
    explicit PostgresConnection(const std::string& uri) : db_(PQconnectdb(uri.c_str())) {
        if (!db_ || PQstatus(db_) != CONNECTION_OK) {
            // Copied before PQfinish, which frees the connection together with its error message.
            // A null connection means that libpq could not allocate one.
            const std::string message = db_ ? PQerrorMessage(db_) : "out of memory";
            PQfinish(db_);
            throw DatabaseError("cannot connect to PostgreSQL: " + trimmed(message), true);
        }
        // The server's notices ("already exists, skipping") are no news to anyone.
        PQsetNoticeProcessor(db_, [](void*, const char*) {}, nullptr);
        PQsetClientEncoding(db_, "UTF8");
    }
    ~PostgresConnection() override { PQfinish(db_); }

    Dialect dialect() const override { return Dialect::Postgres; }

    // PQexec takes several statements in one text, which a prepared statement cannot; the schema's
    // steps and beginwrite() rely on that. No parameters can be bound here.
    void script(std::string_view sql) override { check(Result(PQexec(db_, std::string(sql).c_str()))); }

    void run(const std::string& sql, std::span<const Value> parameters, const RowSink& each) override {
        const std::string& name = prepared(sql);
        std::vector<std::string> numbers, texts;
        // The room is reserved so that these vectors never reallocate: `values` points into their
        // strings, and a short string holds its characters inside itself, so moving it would leave
        // a dangling pointer.
        numbers.reserve(parameters.size());
        texts.reserve(parameters.size());
        std::vector<const char*> values;
        std::vector<int> lengths, formats;
        for (const Value& value : parameters) {
            if (const auto* number = std::get_if<std::int64_t>(&value)) {
                numbers.push_back(std::to_string(*number));
                values.push_back(numbers.back().c_str());
                lengths.push_back(static_cast<int>(numbers.back().size()));
                formats.push_back(0);
            } else {
                // Sent as bytes with their length, which no NUL ends early.
                std::string_view bytes;
                if (const auto* text = std::get_if<std::string_view>(&value)) {
                    texts.push_back(cleantext(*text));
                    bytes = texts.back();
                } else {
                    bytes = std::get<Bytes>(value).bytes;
                }
                // A null pointer would be sent as SQL NULL, which the NOT NULL columns refuse; an
                // empty value therefore needs a real address.
                values.push_back(bytes.empty() ? "" : bytes.data());
                lengths.push_back(static_cast<int>(bytes.size()));
                formats.push_back(1);
            }
        }
        // The last argument, 0, asks for results as text, which is what PostgresRow parses.
        const Result result(PQexecPrepared(db_, name.c_str(), static_cast<int>(parameters.size()), values.data(),
                                           lengths.data(), formats.data(), 0));
        check(result);
        if (!each) return;
        for (int row = 0, rows = PQntuples(result.get()); row < rows; ++row) each(PostgresRow(result.get(), row));
    }

    // One writer at a time, as on SQLite, whichever program it is in: the
    // counts of codes that every change updates are never locked in two
    // orders. Each statement sees what was committed before it.
    void beginwrite() override { script("BEGIN; SELECT pg_advisory_xact_lock(7460531)"); }
    // The whole transaction reads one snapshot, so that several statements, such as a count and
    // the page it belongs to, agree with each other while others write.
    void beginread() override { script("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"); }
    void commit() override { script("COMMIT"); }
    void rollback() override {
        // Does nothing on a broken connection or outside a transaction. The outcome is not
        // checked, so that a caller handling an error keeps that first error.
        if (PQstatus(db_) == CONNECTION_OK && PQtransactionStatus(db_) != PQTRANS_IDLE)
            Result(PQexec(db_, "ROLLBACK"));
    }
    bool healthy() const override {
        return PQstatus(db_) == CONNECTION_OK && PQtransactionStatus(db_) == PQTRANS_IDLE;
    }

private:
    static std::string trimmed(std::string message) {
        while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
        return message;
    }

    // A null result, libpq's sign that it could not make one, counts as a fatal error, with the
    // message taken from the connection instead.
    void check(const Result& result) const {
        const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return;
        const char* state = result ? PQresultErrorField(result.get(), PG_DIAG_SQLSTATE) : nullptr;
        // Class 08: the connection failed; 57P: the server is going down.
        const bool unavailable = PQstatus(db_) != CONNECTION_OK ||
                                 (state && (std::string_view(state).starts_with("08") ||
                                            std::string_view(state).starts_with("57P")));
        throw DatabaseError(trimmed(result ? PQresultErrorMessage(result.get()) : PQerrorMessage(db_)), unavailable);
    }

    const std::string& prepared(const std::string& sql) {
        if (auto found = statements_.find(sql); found != statements_.end()) return found->second;
        std::string name = "ttafel" + std::to_string(statements_.size() + 1);
        // Prepared statements belong to the server's session, hence a map in each connection. The
        // name is recorded after the server accepted the statement, so a failed one is prepared
        // afresh next time.
        check(Result(PQprepare(db_, name.c_str(), sql.c_str(), 0, nullptr)));
        return statements_.emplace(sql, std::move(name)).first->second;
    }

    PGconn* db_;
    std::unordered_map<std::string, std::string> statements_;  // by their text, the names they were prepared as
};

}  // namespace

std::unique_ptr<Connection> openpostgres(const std::string& uri) { return std::make_unique<PostgresConnection>(uri); }

}  // namespace ttafel::collection
