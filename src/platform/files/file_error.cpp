/*
 * Sorts system error numbers into the few kinds callers tell apart, and turns a kind with its
 * detail into the sentence to show.
 */
#include "platform/files/file_error.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>

FileError FileError::fromErrno(int error) {
    const QString text = QString::fromLocal8Bit(std::strerror(error));
    // Codes that mean the same to a caller share a kind; the text keeps the difference, such as a
    // full disk against an exceeded quota.
    switch (error) {
    case EEXIST:
    case ENOTEMPTY: return {Kind::targetExists, text};
    case ENOENT:
    case ENOTDIR: return {Kind::notFound, text};
    case EACCES:
    case EPERM:
    case EROFS: return {Kind::accessDenied, text};
    case ENOSPC:
    case EDQUOT: return {Kind::noSpace, text};
    case EXDEV: return {Kind::crossDevice, text};
    default: return {Kind::failed, text};
    }
}

QString FileError::errorDescription() const {
    switch (kind_) {
    case Kind::invalidName: return QStringLiteral("“%1” cannot be a file name").arg(detail_);
    case Kind::noFreeName: {
        // The detail is a full path: “/a/b.png” reads as No free name for “b.png” in /a.
        const QFileInfo first(detail_);
        return QStringLiteral("No free name for “%1” in %2").arg(first.fileName(), first.path());
    }
    case Kind::linkRefused: return QStringLiteral("“%1” is a symbolic link, which is not followed").arg(detail_);
    case Kind::targetExists:
    case Kind::notFound:
    case Kind::accessDenied:
    case Kind::noSpace:
    case Kind::crossDevice:
    case Kind::failed: break;
    }
    // The system's own sentence says it best.
    return detail_.isEmpty() ? QStringLiteral("The file operation failed.") : detail_;
}
