#include "platform/system/running_process.h"

#include <QFile>
#include <QFileInfo>

namespace RunningProcess {

bool runs(qint64 pid, const QString& program) {
    if (pid <= 0) return false;
    const QString proc = QStringLiteral("/proc/%1").arg(pid);
    QFile stat(proc + QStringLiteral("/stat"));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    // "pid (name) state …": the name may hold spaces and parentheses, the state follows the last ")".
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0 || close + 2 >= line.size()) return false;
    const char state = line.at(close + 2);
    if (state == 'Z' || state == 'X' || state == 'x') return false;
    const QString running = QFileInfo(proc + QStringLiteral("/exe")).symLinkTarget();
    return !running.isEmpty() && running == QFileInfo(program).canonicalFilePath();
}

}  // namespace RunningProcess
