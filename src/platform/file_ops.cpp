#include "platform/file_ops.h"

#include <QFile>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

namespace FileOps {

std::expected<void, FileError> renameNoReplace(const QByteArray& from, const QByteArray& to) {
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) return {};
    if (errno != EINVAL && errno != ENOSYS) return std::unexpected(FileError::fromErrno(errno));
    // The file system cannot rename without replacing: a hard link fails when
    // the target exists, which gives the same guarantee.
    if (::link(from.constData(), to.constData()) != 0) return std::unexpected(FileError::fromErrno(errno));
    ::unlink(from.constData());
    return {};
}

std::expected<void, FileError> renameNoReplace(const QString& from, const QString& to) {
    return renameNoReplace(QFile::encodeName(from), QFile::encodeName(to));
}

QString numberedName(const QString& name, int attempt) {
    if (attempt <= 1) return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString suffix = QStringLiteral(" %1").arg(attempt);
    if (dot <= 0) return name + suffix;
    return name.left(dot) + suffix + name.mid(dot);
}

}  // namespace FileOps
