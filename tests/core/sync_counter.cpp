// Preloaded into a child process to count its syncs: every fsync or
// fdatasync appends one line to the file named by SYNC_COUNT_FILE, then does
// the real call. Plain system calls only, so it is as safe as the call it
// stands for, in a signal handler too.
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>

namespace {

void noteSync(const char* kind) {
    const char* path = std::getenv("SYNC_COUNT_FILE");
    if (!path) return;
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const char line[] = {kind[0], '\n'};
    [[maybe_unused]] const ssize_t written = ::write(fd, line, sizeof line);
    ::close(fd);
}

}  // namespace

extern "C" int fdatasync(int fd) {
    noteSync("d");
    return static_cast<int>(::syscall(SYS_fdatasync, fd));
}

extern "C" int fsync(int fd) {
    noteSync("f");
    return static_cast<int>(::syscall(SYS_fsync, fd));
}
