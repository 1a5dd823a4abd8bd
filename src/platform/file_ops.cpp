#include "platform/file_ops.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace FileOps {
namespace {

constexpr int kMaxNameAttempts = 10000;

QString errnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

}  // namespace

int renameNoReplaceErrno(const QByteArray& from, const QByteArray& to) {
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // The file system cannot rename without replacing: a hard link fails when
    // the target exists, which gives the same guarantee.
    if (::link(from.constData(), to.constData()) != 0) return errno;
    ::unlink(from.constData());
    return 0;
}

std::expected<void, QString> renameNoReplace(const QString& from, const QString& to) {
    const int error = renameNoReplaceErrno(QFile::encodeName(from), QFile::encodeName(to));
    if (error != 0) return std::unexpected(errnoText(error));
    return {};
}

QString numberedName(const QString& name, int attempt) {
    if (attempt <= 1) return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString suffix = QStringLiteral(" %1").arg(attempt);
    if (dot <= 0) return name + suffix;
    return name.left(dot) + suffix + name.mid(dot);
}

std::expected<QString, QString> moveToFreeName(const QString& from, const QString& folder, const QString& fileName) {
    for (int attempt = 1; attempt <= kMaxNameAttempts; ++attempt) {
        const QString target = QDir(folder).filePath(numberedName(fileName, attempt));
        const auto moved = renameNoReplace(from, target);
        if (moved) return target;
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) continue;
        return std::unexpected(moved.error());
    }
    return std::unexpected(QStringLiteral("No free file name for %1 in %2").arg(fileName, folder));
}

}  // namespace FileOps
