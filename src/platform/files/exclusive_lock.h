#pragma once

#include "platform/files/file_descriptor.h"
#include "platform/files/file_error.h"

#include <QString>

#include <expected>

// An exclusive advisory lock (flock) on a file, held through one open
// descriptor. The kernel frees it when the descriptor closes, which also
// happens when the process ends in any way, a crash or SIGKILL included: a
// program that waits on the same file therefore learns reliably that this
// process is gone, without polling a process id that may be reused. The
// descriptor is close-on-exec, so no program we start inherits the lock.
class ExclusiveLock {
public:
    // Takes the lock on `path`, creating the file (0600) if need be; a link
    // there is refused. Fails at once, without waiting, when another holds it.
    static std::expected<ExclusiveLock, FileError> tryAcquire(const QString& path);


    // Keeps the lock until the process ends: the descriptor is let go of on
    // purpose and never closed, so nothing torn down during quitting (this
    // object included) frees it early.
    void holdUntilExit() &&;

private:
    explicit ExclusiveLock(FileDescriptor fd) : fd_(std::move(fd)) {}

    FileDescriptor fd_;
};
