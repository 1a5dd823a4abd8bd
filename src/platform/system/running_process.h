#pragma once

#include <QString>

// Whether a process this one started and let go of is still alive.
namespace RunningProcess {

// Whether process `pid` is alive (not ended, not a zombie) and runs the
// program file `program`: a process id reused by another program does not count.
bool runs(qint64 pid, const QString& program);

}  // namespace RunningProcess
