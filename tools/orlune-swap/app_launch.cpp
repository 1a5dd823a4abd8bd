#include "app_launch.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <memory>

bool launchDetached(const std::string& program) {
    // Two forks: the middle process ends at once and is reaped here, so the
    // program is left to init rather than to this short-lived swapper.
    const pid_t middle = ::fork();
    if (middle < 0) return false;
    if (middle == 0) {
        ::setsid();
        const pid_t program_pid = ::fork();
        if (program_pid != 0) ::_exit(program_pid < 0 ? 1 : 0);
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, STDIN_FILENO);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
        }
        char* const arguments[] = {const_cast<char*>(program.c_str()), nullptr};
        ::execv(program.c_str(), arguments);
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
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
