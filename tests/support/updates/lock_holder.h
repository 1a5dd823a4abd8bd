#pragma once

#include <QString>

#include <sys/types.h>

// Another process holding the update lock, as the running application does:
// a child forked for it that takes the lock and waits to be killed. Killed
// (SIGKILL, the kernel then frees the lock) when the object goes.
class LockHolder {
public:
    explicit LockHolder(const QString& path);
    ~LockHolder();

    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    // Whether the child took the lock.
    bool holds() const { return pid_ > 0; }
    void kill();

private:
    pid_t pid_ = -1;
};
