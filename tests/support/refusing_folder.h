#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <unistd.h>

// A folder that does not take new files, and the system's reason for it, as a
// writer would meet it. Root may write anywhere it owns, so for root it is the
// system's own /sys; anyone else gets a read-only folder of their own, made
// writable again on the way out so that it can be removed.
class RefusingFolder {
public:
    RefusingFolder() {
        if (::geteuid() != 0) {
            path_ = scratch_.filePath(QStringLiteral("read-only"));
            QDir().mkpath(path_);
            QFile::setPermissions(path_, QFile::ReadOwner | QFile::ExeOwner);
        }
        QFile file(QDir(path_).filePath(QStringLiteral("attempt")));
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            file.remove();
        else
            reason_ = file.errorString();
    }
    ~RefusingFolder() {
        if (::geteuid() != 0) QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    RefusingFolder(const RefusingFolder&) = delete;
    RefusingFolder& operator=(const RefusingFolder&) = delete;

    const QString& path() const { return path_; }
    // The system's words for the refusal; empty when the folder took a file
    // after all, which a test should treat as a broken fixture.
    const QString& reason() const { return reason_; }

private:
    QTemporaryDir scratch_;
    QString path_ = QStringLiteral("/sys");
    QString reason_;
};
