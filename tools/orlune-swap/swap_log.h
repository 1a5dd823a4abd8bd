#pragma once

#include <string>

// The update log: one line per event, the UTC time ("2026-12-16T21:04:05Z"),
// a space and the message, appended to an owner-only file (0600) whose
// folder is made 0700 if missing. A line that cannot be written is dropped:
// the swap goes on without its log.
class SwapLog {
public:
    explicit SwapLog(std::string path);
    SwapLog(const SwapLog&) = delete;
    SwapLog& operator=(const SwapLog&) = delete;
    ~SwapLog();

    void line(const std::string& message) const;

private:
    int fd_ = -1;
};
