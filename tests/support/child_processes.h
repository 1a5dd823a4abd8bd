#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>

#include <unistd.h>

// The running children of this process whose name (as /proc gives it, at
// most 15 characters) is `name`; one that has ended but was not yet waited
// for is not running.
inline QList<pid_t> runningChildrenNamed(const QByteArray& name) {
    QList<pid_t> found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const auto pid = static_cast<pid_t>(entry.toInt(&number));
        if (!number) continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray line = stat.readAll();
        // "pid (name) state ppid …"; the name may hold spaces and parentheses.
        const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
        if (open < 0 || close < open) continue;
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        if (line.mid(open + 1, close - open - 1) != name || rest.size() < 2) continue;
        if (rest[0] == "Z") continue;
        if (rest[1].toInt() == getpid()) found.append(pid);
    }
    return found;
}

// The live processes of process group `group`, whoever's children they are.
inline QList<pid_t> liveMembersOfGroup(pid_t group) {
    QList<pid_t> found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const auto pid = static_cast<pid_t>(entry.toInt(&number));
        if (!number) continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray line = stat.readAll();
        // "pid (name) state ppid pgrp …"; the name may hold spaces and parentheses.
        const qsizetype close = line.lastIndexOf(')');
        if (close < 0) continue;
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        if (rest.size() < 3 || rest[0] == "Z") continue;
        if (rest[2].toInt() == group) found.append(pid);
    }
    return found;
}
