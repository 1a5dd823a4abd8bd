#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>

// Stands in for the desktop's opener for as long as it lives: an xdg-open
// first on PATH that writes each argument it is given on a line of its own,
// then opens (exits 0) or fails as xdg-open does on a desktop with no file
// manager ("xdg-open: no method available", status 3).
class FakeOpener {
public:
    enum class Outcome { opens, fails };

    explicit FakeOpener(Outcome outcome = Outcome::opens) : oldPath_(qgetenv("PATH")) {
        QFile script(bin_.filePath(QStringLiteral("xdg-open")));
        if (!script.open(QIODevice::WriteOnly)) return;
        const QByteArray end = outcome == Outcome::opens
                                   ? QByteArray("exit 0\n")
                                   : QByteArray("echo 'xdg-open: no method available for opening '\"'$1'\" >&2\nexit 3\n");
        script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + record().toLocal8Bit() + "'\n" + end);
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("PATH", bin_.path().toLocal8Bit() + ':' + oldPath_);
    }
    ~FakeOpener() { qputenv("PATH", oldPath_); }
    FakeOpener(const FakeOpener&) = delete;
    FakeOpener& operator=(const FakeOpener&) = delete;

    // What it was asked to open, in order.
    QStringList opened() const {
        QFile file(record());
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    QString record() const { return bin_.filePath(QStringLiteral("opened")); }

    QTemporaryDir bin_;
    QByteArray oldPath_;
};
