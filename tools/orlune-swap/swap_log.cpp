#include "swap_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

namespace {

// Makes the folders of `path` that are missing, each 0700.
void makeParents(const std::string& path) {
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        ::mkdir(path.substr(0, slash).c_str(), 0700);
}

}  // namespace

SwapLog::SwapLog(std::string path) {
    if (path.empty()) return;
    makeParents(path);
    fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
}

SwapLog::~SwapLog() {
    if (fd_ >= 0) ::close(fd_);
}

void SwapLog::line(const std::string& message) const {
    if (fd_ < 0) return;
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char stamp[32] = {};
    std::strftime(stamp, sizeof stamp, "%FT%TZ", &utc);
    const std::string text = std::string(stamp) + ' ' + message + '\n';
    // O_APPEND: one write is one line, even beside another writer.
    [[maybe_unused]] const ssize_t written = ::write(fd_, text.data(), text.size());
}
