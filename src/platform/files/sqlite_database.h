#pragma once

#include "platform/files/sqlite_error.h"

#include "platform/files/sqlite_functions.h"

#include <QDateTime>
#include <QString>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

// Owners for SQLite handles. Every failure is a SqliteError carrying SQLite's
// own message; the caller wraps it in its module's error.
namespace Sqlite {

using Database = std::shared_ptr<sqlite3>;

// Opens the database file read-write, creating it, safe to share between
// threads; a busy database is waited for up to `busyTimeoutMs`. A file that
// is a symbolic link is refused (SqliteError::Kind::link), never written
// through.
std::expected<Database, SqliteError> open(const QString& path, int busyTimeoutMs = 5000);

// Runs one or more statements that take no values (schema, pragmas).
std::expected<void, SqliteError> execute(sqlite3* database, const char* sql);

// The error of the database's last failed call.
SqliteError lastError(sqlite3* database);

// One prepared statement; values are always bound, never spliced into SQL.
class Statement {
public:
    Statement(sqlite3* database, const char* sql);

    // Whether the SQL compiled; the error says why not.
    const std::expected<void, SqliteError>& prepared() const { return prepared_; }

    Statement& bind(int index, const QString& value);
    Statement& bind(int index, qint64 value);
    // An invalid or absent date binds NULL; dates are stored as UTC milliseconds.
    Statement& bind(int index, const std::optional<QDateTime>& value);

    // One step: true with a row to read, false when the statement is done.
    std::expected<bool, SqliteError> next();
    // One step that may return a row or be done; anything else is the error.
    std::expected<void, SqliteError> run();
    // Steps to the end, handing every row to `read`; stops at the first error.
    std::expected<void, SqliteError> forEachRow(const std::function<void(const Statement& row)>& read);

    QString text(int column) const;
    qint64 integer(int column) const;
    std::optional<QDateTime> date(int column) const;

private:
    struct Finalizer {
        void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
    };

    sqlite3* database_;
    std::unique_ptr<sqlite3_stmt, Finalizer> statement_;
    std::expected<void, SqliteError> prepared_;
};

// BEGIN IMMEDIATE … COMMIT, rolled back unless committed.
class Transaction {
public:
    explicit Transaction(sqlite3* database);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Whether BEGIN succeeded; the error says why not.
    const std::expected<void, SqliteError>& began() const { return began_; }
    std::expected<void, SqliteError> commit();

private:
    sqlite3* database_;
    std::expected<void, SqliteError> began_;
    bool committed_ = false;
};

}  // namespace Sqlite
