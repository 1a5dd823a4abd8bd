// Starts the boot trace like the application does, then dies as asked:
//   segv             raise SIGSEGV
//   throw            throw an exception nobody catches
//   marks <threads>  mark concurrently from several threads and exit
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
