#include "platform/files/sqlite_error.h"

#include <sqlite3.h>

SqliteError SqliteError::fromCode(int code, QString message) {
    if (code == SQLITE_CANTOPEN_SYMLINK) return {Kind::link, std::move(message)};
    switch (code & 0xff) {
    case SQLITE_CANTOPEN: return {Kind::cannotOpen, std::move(message)};
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return {Kind::busy, std::move(message)};
    case SQLITE_FULL: return {Kind::full, std::move(message)};
    case SQLITE_READONLY:
    case SQLITE_PERM: return {Kind::readOnly, std::move(message)};
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return {Kind::corrupt, std::move(message)};
    default: return {Kind::failed, std::move(message)};
    }
}

QString SqliteError::errorDescription() const {
    // SQLite's own sentence names the problem best; it is missing only when
    // SQLite could not even make a connection. A link it refused it calls a
    // file it cannot open, which would mislead.
    if (kind_ == Kind::link) return QStringLiteral("The database file is a symbolic link, which is not followed.");
    if (!detail_.isEmpty()) return detail_;
    switch (kind_) {
    case Kind::cannotOpen: return QStringLiteral("The database could not be opened.");
    case Kind::busy: return QStringLiteral("The database is in use.");
    case Kind::full: return QStringLiteral("The disk is full.");
    case Kind::readOnly: return QStringLiteral("The database may not be changed.");
    case Kind::corrupt: return QStringLiteral("The database is damaged.");
    case Kind::link:
    case Kind::failed: break;
    }
    return QStringLiteral("The database reported an error.");
}
