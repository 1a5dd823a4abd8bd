// orlune-swap: swaps a staged update into place once the application has
// ended, then starts the new version. The application starts it detached
// with the lock it holds for the rest of its life:
//
//   orlune-swap --lock <file> --root <install> --staged <folder>
//               --executable <program> --log <file>
//
// It waits for that lock (the kernel frees it however the application ends)
// and holds it to its own end, exchanges the two folders, starts the program up to three times until a
// process running it shows up, and removes the old install. Every event goes
// to the log. Exit status 0 when the new version is running, 1 otherwise.
//
// With "--mode relaunch" it instead starts a copy the application just
// installed once the application has ended (install_relaunch.h).

#include "app_launch.h"
#include "install_relaunch.h"
#include "install_swap.h"
#include "swap_log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <map>
#include <string>
#include <thread>

namespace {

constexpr int kAttempts = 3;
constexpr int kChecksPerAttempt = 25;
constexpr auto kCheckInterval = std::chrono::milliseconds(200);

// Blocks until no one else holds the lock, then keeps it until this program
// ends: a copy of the application started meanwhile sees it held and leaves
// the staged folder, and the old one on its way out, alone.
bool takeLock(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    int locked = -1;
    do {
        locked = ::flock(fd, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) ::close(fd);
    return locked == 0;  // the descriptor stays open: the kernel frees the lock at exit
}

bool isRealFolder(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Starts the program until it runs, each attempt waiting up to 5 s for it:
// a launch's own success does not show that the application came up.
bool relaunch(const std::string& program, const SwapLog& log) {
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        if (launchDetached(program)) {
            for (int check = 0; check < kChecksPerAttempt; ++check) {
                if (isRunning(program)) {
                    log.line("relaunch: app is back (attempt " + std::to_string(attempt) + ")");
                    return true;
                }
                std::this_thread::sleep_for(kCheckInterval);
            }
        }
        log.line("relaunch: attempt " + std::to_string(attempt) + " did not start the app");
    }
    log.line("relaunch: the app did not come back after the swap");
    return false;
}

std::map<std::string, std::string> options(int argc, char** argv) {
    std::map<std::string, std::string> named;
    for (int i = 1; i + 1 < argc; i += 2) named[argv[i]] = argv[i + 1];
    return named;
}

}  // namespace

int main(int argc, char** argv) {
    auto named = options(argc, argv);
    if (named["--mode"] == "relaunch") return relaunchInstalled(named);
    const std::string lock = named["--lock"], root = named["--root"], staged = named["--staged"],
                      program = named["--executable"];
    const SwapLog log(named["--log"]);
    if (lock.empty() || root.empty() || staged.empty() || program.empty()) {
        log.line("swap failed: started without its arguments");
        return 2;
    }
    // Nothing here may keep a folder that is about to move busy.
    [[maybe_unused]] const int moved = ::chdir("/");

    log.line("swap: started, target=" + root + " staged=" + staged);
    if (!takeLock(lock)) {
        log.line("swap failed: could not wait for the app to quit");
        return 1;
    }
    log.line("swap: app exited, replacing");
    if (!isRealFolder(staged)) {
        log.line("swap failed: staged app was gone by the time the app quit");
        launchDetached(program);
        return 1;
    }
    const std::optional<std::string> old = swapIn(root, staged);
    if (!old) {
        log.line("swap failed: could not exchange the install folders");
        removeTree(staged);
        launchDetached(program);
        return 1;
    }
    const bool back = relaunch(program, log);
    removeTree(*old);
    return back ? 0 : 1;
}
