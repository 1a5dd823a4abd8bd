/*
 * Forks a child that takes an exclusive flock and reports over a pipe. The constructor waits for
 * that answer, so holds() is settled when it returns; a child without the lock is ended at once.
 */
#include "support/updates/lock_holder.h"

#include <QFile>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

LockHolder::LockHolder(const QString& path) {
    // Encoded before the fork: allocating memory in the child is not async-signal-safe.
    const QByteArray file = QFile::encodeName(path);
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return;
    const pid_t child = ::fork();
    if (child == 0) {
        // Only async-signal-safe calls between fork and _exit.
        const int fd = ::open(file.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        const char taken = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 1 : 0;
        [[maybe_unused]] const ssize_t told = ::write(ready[1], &taken, 1);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char taken = 0;
    const bool answered = child > 0 && ::read(ready[0], &taken, 1) == 1;
    ::close(ready[0]);
    pid_ = child;
    if (!answered || !taken) kill();
}

LockHolder::~LockHolder() { kill(); }

void LockHolder::kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}
