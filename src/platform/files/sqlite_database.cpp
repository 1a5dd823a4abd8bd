/*
 * Wraps SQLite's C interface in owning types that report failures as SqliteError values. A
 * connection comes from open; Statement and Transaction keep just a raw pointer to it, so the
 * Database must be kept alive while they are in use. A Statement is prepared in its constructor,
 * given values through bind, stepped by next, run or forEachRow, and read through the column
 * getters while a row is current. A Transaction begins on construction and ends in commit or its
 * destructor.
 */
#include "platform/files/sqlite_database.h"

#include <QDir>
#include <QFileInfo>

namespace Sqlite {

std::expected<Database, SqliteError> open(const QString& path, int busyTimeoutMs) {
    sqlite3* raw = nullptr;
    // SQLite refuses a link anywhere in the path it is given. The folders
    // leading to the file are the user's to arrange (a home on another disk):
    // they are resolved here, so that only the file itself is refused.
    const QFileInfo file(path);
    const QString folder = file.absoluteDir().canonicalPath();
    // canonicalPath is empty when the folder does not exist; the path then goes to SQLite as
    // given, and SQLite reports the failure.
    const QByteArray utf8 = (folder.isEmpty() ? path : folder + QLatin1Char('/') + file.fileName()).toUtf8();
    const int opened = sqlite3_open_v2(utf8.constData(), &raw,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_NOFOLLOW,
                                       nullptr);
    // Owned before the result is checked, because SQLite usually hands out a handle even when
    // opening fails, and that handle must be closed too.
    Database database(raw, sqlite3_close_v2);
    if (opened != SQLITE_OK) return std::unexpected(raw ? lastError(raw) : SqliteError::fromCode(opened, {}));
    sqlite3_busy_timeout(raw, busyTimeoutMs);
    return database;
}

std::expected<void, SqliteError> execute(sqlite3* database, const char* sql) {
    char* message = nullptr;
    const int result = sqlite3_exec(database, sql, nullptr, nullptr, &message);
    if (result == SQLITE_OK) return {};
    // The message can be null, which gives an empty QString here and is harmless to sqlite3_free.
    const QString reason = QString::fromUtf8(message);
    sqlite3_free(message);
    return std::unexpected(SqliteError::fromCode(result, reason));
}

SqliteError lastError(sqlite3* database) {
    return SqliteError::fromCode(sqlite3_extended_errcode(database), QString::fromUtf8(sqlite3_errmsg(database)));
}

Statement::Statement(sqlite3* database, const char* sql) : database_(database) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(database, sql, -1, &raw, nullptr) != SQLITE_OK)
        prepared_ = std::unexpected(lastError(database));
    statement_.reset(raw);
}

Statement& Statement::bind(int index, const QString& value) {
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because `utf8` is gone when
    // this method returns.
    sqlite3_bind_text(statement_.get(), index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::bind(int index, qint64 value) {
    sqlite3_bind_int64(statement_.get(), index, value);
    return *this;
}

Statement& Statement::bind(int index, const std::optional<QDateTime>& value) {
    if (value && value->isValid()) {
        sqlite3_bind_int64(statement_.get(), index, value->toMSecsSinceEpoch());
    } else {
        sqlite3_bind_null(statement_.get(), index);
    }
    return *this;
}

std::expected<bool, SqliteError> Statement::next() {
    // A failed prepare surfaces here, so callers may chain their binds first and handle one error
    // when stepping.
    if (!prepared_) return std::unexpected(prepared_.error());
    const int result = sqlite3_step(statement_.get());
    if (result == SQLITE_ROW) return true;
    if (result == SQLITE_DONE) return false;
    return std::unexpected(lastError(database_));
}

std::expected<void, SqliteError> Statement::run() {
    auto stepped = next();
    if (!stepped) return std::unexpected(stepped.error());
    return {};
}

std::expected<void, SqliteError> Statement::forEachRow(const std::function<void(const Statement& row)>& read) {
    for (;;) {
        auto row = next();
        if (!row) return std::unexpected(row.error());
        if (!*row) return {};
        // The row is current only during this call; the next step replaces it, so `read` must copy
        // out what it wants to keep.
        read(*this);
    }
}

QString Statement::text(int column) const {
    // The text must be fetched before its length: sqlite3_column_text may convert the value to
    // UTF-8, and sqlite3_column_bytes then counts the converted form. A NULL column gives an empty
    // string.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_.get(), column));
    return QString::fromUtf8(bytes, sqlite3_column_bytes(statement_.get(), column));
}

qint64 Statement::integer(int column) const { return sqlite3_column_int64(statement_.get(), column); }

std::optional<QDateTime> Statement::date(int column) const {
    // Checked first because SQLite reads NULL as the integer 0, which would turn into 1 January
    // 1970.
    if (sqlite3_column_type(statement_.get(), column) == SQLITE_NULL) return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(integer(column), Qt::UTC);
}

// IMMEDIATE takes the write lock at once, so waiting for another writer happens here and not at a
// later statement.
Transaction::Transaction(sqlite3* database) : database_(database), began_(execute(database, "BEGIN IMMEDIATE")) {}

Transaction::~Transaction() {
    if (began_ && !committed_) sqlite3_exec(database_, "ROLLBACK", nullptr, nullptr, nullptr);
}

std::expected<void, SqliteError> Transaction::commit() {
    auto committed = execute(database_, "COMMIT");
    // After a failed COMMIT the flag stays false, so the destructor still rolls back.
    if (committed) committed_ = true;
    return committed;
}

}  // namespace Sqlite
