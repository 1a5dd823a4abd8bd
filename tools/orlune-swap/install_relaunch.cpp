#include "install_relaunch.h"

#include "app_launch.h"
#include "swap_log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

namespace {

constexpr int kLockTries = 100;
constexpr auto kLockInterval = std::chrono::milliseconds(100);
constexpr int kAttempts = 3;
constexpr auto kAttemptInterval = std::chrono::seconds(1);
// A copy that finds the old process still holding the single-instance name
// hands its arguments over and ends within this time: it is checked after it.
constexpr auto kSettleTime = std::chrono::seconds(1);

std::string valueOf(const std::map<std::string, std::string>& options, const std::string& name) {
    const auto found = options.find(name);
    return found == options.end() ? std::string() : found->second;
}

// Waits until no one holds the lock, for at most kLockTries tries. False when
// it is still held; a lock file that is not there is held by no one.
bool waitForLock(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT;
    bool free = false;
    for (int attempt = 0; attempt < kLockTries && !free; ++attempt) {
        free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (!free) std::this_thread::sleep_for(kLockInterval);
    }
    ::close(fd);
    return free;
}

}  // namespace

int relaunchInstalled(const std::map<std::string, std::string>& options) {
    const std::string lock = valueOf(options, "--lock"), program = valueOf(options, "--executable"),
                      pid = valueOf(options, "--pid"), finishMove = valueOf(options, "--finish-move");
    const SwapLog log(valueOf(options, "--log"));
    if (lock.empty() || program.empty()) {
        log.line("install failed: started without its arguments");
        return 2;
    }
    // Nothing here may keep the old install's folder busy.
    [[maybe_unused]] const int moved = ::chdir("/");

    log.line("install: waiting for pid " + pid);
    if (!waitForLock(lock)) log.line("install: pid " + pid + " is still running after 10 s");
    log.line("install: opening " + program);
    std::vector<std::string> arguments;
    if (!finishMove.empty()) arguments = {"--finish-move", finishMove};
    bool started = false;
    for (int attempt = 1; attempt <= kAttempts && !started; ++attempt) {
        started = launchDetached(program, arguments);
        if (!started) std::this_thread::sleep_for(kAttemptInterval);
    }
    if (started) std::this_thread::sleep_for(kSettleTime);
    const bool running = started && isRunning(program);
    log.line(running ? "install: the installed copy is running" : "install: the installed copy did not start");
    return running ? 0 : 1;
}
