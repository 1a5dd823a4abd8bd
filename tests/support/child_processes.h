#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>

#include <optional>

#include <unistd.h>

// What /proc/<pid>/stat says of one process.
struct ProcessStat {
    pid_t pid = 0;
    QByteArray name;  // at most 15 characters
    bool zombie = false;
    pid_t parent = 0;
    pid_t group = 0;
};

inline std::optional<ProcessStat> readProcessStat(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray line = stat.readAll();
    // "pid (name) state ppid pgrp …"; the name may hold spaces and parentheses.
    const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
    if (open < 0 || close < open) return std::nullopt;
    const QList<QByteArray> rest = line.mid(close + 2).split(' ');
    if (rest.size() < 3) return std::nullopt;
    return ProcessStat{pid, line.mid(open + 1, close - open - 1), rest[0] == "Z", static_cast<pid_t>(rest[1].toInt()),
                       static_cast<pid_t>(rest[2].toInt())};
}

// The live processes (an ended one not yet waited for is not live) for which
// `wanted` holds.
template <typename Predicate>
QList<pid_t> liveProcessesWhere(Predicate wanted) {
    QList<pid_t> found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const auto pid = static_cast<pid_t>(entry.toInt(&number));
        if (!number) continue;
        const std::optional<ProcessStat> stat = readProcessStat(pid);
        if (stat && !stat->zombie && wanted(*stat)) found.append(pid);
    }
    return found;
}

// The running children of this process whose name is `name`.
inline QList<pid_t> runningChildrenNamed(const QByteArray& name) {
    return liveProcessesWhere([&](const ProcessStat& stat) { return stat.parent == getpid() && stat.name == name; });
}

// The live processes of process group `group`, whoever's children they are.
inline QList<pid_t> liveMembersOfGroup(pid_t group) {
    return liveProcessesWhere([&](const ProcessStat& stat) { return stat.group == group; });
}
