// Starts the boot trace like the application does, then dies as asked:
//   segv             raise SIGSEGV
//   throw            throw an exception nobody catches
//   marks <threads>  mark concurrently from several threads and exit
//   startup          mark a start-up's worth of lines, end the start-up, exit
//   startup-segv     mark a start-up's worth of lines, then raise SIGSEGV
#include "core/boot_trace.h"

#include <csignal>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

int main(int argc, char* argv[]) {
    Boot::begin();
    Boot::installCrashHandlers();
    Boot::mark(QStringLiteral("child ready"));
    const char* action = argc > 1 ? argv[1] : "";

    if (std::strcmp(action, "segv") == 0) {
        std::raise(SIGSEGV);
    } else if (std::strcmp(action, "throw") == 0) {
        throw std::runtime_error("the disk is on fire");
    } else if (std::strncmp(action, "startup", 7) == 0) {
        for (int step = 0; step < 20; ++step) Boot::mark(QStringLiteral("start-up step %1").arg(step));
        if (std::strcmp(action, "startup-segv") == 0) std::raise(SIGSEGV);
        Boot::startupDone();
    } else if (std::strcmp(action, "marks") == 0) {
        const int threads = argc > 2 ? std::atoi(argv[2]) : 8;
        std::vector<std::thread> workers;
        for (int thread = 0; thread < threads; ++thread) {
            workers.emplace_back([thread] {
                for (int index = 0; index < 200; ++index)
                    Boot::mark(QStringLiteral("thread %1 line %2 %3").arg(thread).arg(index).arg(QString(64, QLatin1Char('x'))));
            });
        }
        for (std::thread& worker : workers) worker.join();
    }
    return 0;
}
