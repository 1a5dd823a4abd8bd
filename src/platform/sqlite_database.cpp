/*
 * Wraps SQLite's C handles in owners and turns its result codes into std::expected with the
 * message as text. open() yields a shared connection, while Statement and Transaction keep just
 * the raw pointer, so a Database must be held for as long as they are in use. A statement is
 * prepared on construction, then bound and stepped, and its columns are read while a row is
 * current.
 */
#include "platform/sqlite_database.h"

namespace Sqlite {

std::expected<Database, QString> open(const QString& path, int busyTimeoutMs) {
    sqlite3* raw = nullptr;
    const QByteArray utf8 = path.toUtf8();
    const int opened =
        sqlite3_open_v2(utf8.constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    // SQLite can hand out a handle even when opening fails, and that one must be closed too, so
    // ownership is taken before the check. The error text below is copied before the handle
    // closes.
    Database database(raw, &sqlite3_close_v2);
    if (opened != SQLITE_OK) return std::unexpected(raw ? lastError(raw) : QString());
    sqlite3_busy_timeout(raw, busyTimeoutMs);
    return database;
}

std::expected<void, QString> execute(sqlite3* database, const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(database, sql, nullptr, nullptr, &message) == SQLITE_OK) return {};
    // sqlite3_exec() allocates the message for its caller, so it is copied first and then freed.
    const QString reason = QString::fromUtf8(message);
    sqlite3_free(message);
    return std::unexpected(reason);
}

QString lastError(sqlite3* database) { return QString::fromUtf8(sqlite3_errmsg(database)); }

Statement::Statement(sqlite3* database, const char* sql) : database_(database) {
    sqlite3_stmt* raw = nullptr;
    prepared_ = sqlite3_prepare_v2(database, sql, -1, &raw, nullptr) == SQLITE_OK;
    statement_.reset(raw);
}

Statement& Statement::bind(int index, const QString& value) {
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite take its own copy now; utf8 is gone once bind() returns,
    // before step() needs the value.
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

int Statement::step() { return sqlite3_step(statement_.get()); }

std::expected<void, QString> Statement::run() {
    if (!prepared_) return std::unexpected(error());
    const int result = step();
    if (result != SQLITE_DONE && result != SQLITE_ROW) return std::unexpected(error());
    return {};
}

QString Statement::text(int column) const {
    // The order matters: sqlite3_column_text() may convert the value to UTF-8, and the byte count
    // must be that of the converted text. NULL gives a null pointer and length 0, hence an empty
    // string.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_.get(), column));
    return QString::fromUtf8(bytes, sqlite3_column_bytes(statement_.get(), column));
}

qint64 Statement::integer(int column) const { return sqlite3_column_int64(statement_.get(), column); }

std::optional<QDateTime> Statement::date(int column) const {
    // Without this check NULL would read as integer 0 and turn into the epoch instead of no date.
    if (sqlite3_column_type(statement_.get(), column) == SQLITE_NULL) return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(integer(column), Qt::UTC);
}

Transaction::Transaction(sqlite3* database) : database_(database) {
    // IMMEDIATE takes the write lock up front, so a database that stays busy shows here as began()
    // false rather than at a later write.
    began_ = sqlite3_exec(database, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
}

Transaction::~Transaction() {
    if (began_ && !committed_) sqlite3_exec(database_, "ROLLBACK", nullptr, nullptr, nullptr);
}

std::expected<void, QString> Transaction::commit() {
    // After a failed COMMIT, committed_ stays false and the destructor still rolls back.
    if (sqlite3_exec(database_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return std::unexpected(lastError(database_));
    committed_ = true;
    return {};
}

}  // namespace Sqlite
