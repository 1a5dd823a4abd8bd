#pragma once

#include <sqlite3.h>

#include <QDateTime>
#include <QString>

#include <expected>
#include <memory>
#include <optional>

// Owners for SQLite handles. Every failure carries SQLite's own message; the
// caller turns it into its module's error.
namespace Sqlite {

using Database = std::shared_ptr<sqlite3>;

// Opens the database file read-write, creating it, safe to share between
// threads; a busy database is waited for up to `busyTimeoutMs`.
std::expected<Database, QString> open(const QString& path, int busyTimeoutMs = 5000);

// Runs one or more statements that take no values (schema, pragmas).
std::expected<void, QString> execute(sqlite3* database, const char* sql);

// The message of the database's last failed call.
QString lastError(sqlite3* database);

// One prepared statement; values are always bound, never spliced into SQL.
class Statement {
public:
    Statement(sqlite3* database, const char* sql);

    bool prepared() const { return prepared_; }
    QString error() const { return lastError(database_); }

    Statement& bind(int index, const QString& value);
    Statement& bind(int index, qint64 value);
    // An invalid or absent date binds NULL; dates are stored as UTC milliseconds.
    Statement& bind(int index, const std::optional<QDateTime>& value);

    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step();
    // One step that may return a row or be done; anything else is the error.
    std::expected<void, QString> run();

    QString text(int column) const;
    qint64 integer(int column) const;
    std::optional<QDateTime> date(int column) const;

private:
    struct Finalizer {
        void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
    };

    sqlite3* database_;
    std::unique_ptr<sqlite3_stmt, Finalizer> statement_;
    bool prepared_ = false;
};

// BEGIN IMMEDIATE … COMMIT, rolled back unless committed.
class Transaction {
public:
    explicit Transaction(sqlite3* database);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool began() const { return began_; }
    std::expected<void, QString> commit();

private:
    sqlite3* database_;
    bool began_ = false;
    bool committed_ = false;
};

}  // namespace Sqlite
