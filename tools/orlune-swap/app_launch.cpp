#include "app_launch.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <memory>

bool launchDetached(const std::string& program, const std::vector<std::string>& arguments) {
    // The argument vector is made before forking: only async-signal-safe
    // calls between fork and exec.
    std::vector<char*> vector{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) vector.push_back(const_cast<char*>(argument.c_str()));
    vector.push_back(nullptr);
    // Closed by a successful exec; an exec that fails writes its errno first.
    int execed[2];
    if (::pipe2(execed, O_CLOEXEC) != 0) return false;
    // Two forks: the middle process ends at once and is reaped here, so the
    // program is left to init rather than to this short-lived swapper.
    const pid_t middle = ::fork();
    if (middle < 0) {
        ::close(execed[0]);
        ::close(execed[1]);
        return false;
    }
    if (middle == 0) {
        ::close(execed[0]);
        ::setsid();
        const pid_t program_pid = ::fork();
        if (program_pid != 0) ::_exit(program_pid < 0 ? 1 : 0);
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, STDIN_FILENO);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
        }
        ::execv(program.c_str(), vector.data());
        const int error = errno;
        [[maybe_unused]] const ssize_t told = ::write(execed[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(execed[1]);
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t got = 0;
    do {
        got = ::read(execed[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    ::close(execed[0]);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && got == 0;
}

bool isRunning(const std::string& program) {
    const std::unique_ptr<DIR, int (*)(DIR*)> processes(::opendir("/proc"), &::closedir);
    if (!processes) return false;
    const std::string self = std::to_string(::getpid());
    while (const dirent* entry = ::readdir(processes.get())) {
        const std::string pid = entry->d_name;
        if (pid.empty() || !std::isdigit(static_cast<unsigned char>(pid[0])) || pid == self) continue;
        std::ifstream file("/proc/" + pid + "/cmdline", std::ios::binary);
        const std::string line((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // The program itself, or a script run by its interpreter; not a
        // process that merely mentions it (this swapper's own arguments do).
        const std::size_t first = line.find('\0');
        if (first == std::string::npos) continue;
        const std::size_t second = line.find('\0', first + 1);
        const std::string name = line.substr(0, first);
        const std::string script = line.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
        if (name == program || script == program) return true;
    }
    return false;
}
