#include "core/boot_trace.h"

#include "platform/files/xdg_paths.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QSysInfo>

#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include <pthread.h>

#include <array>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <typeinfo>
#include <utility>

namespace Boot {
namespace {

constexpr auto kLogFileName = "Tamsel-boot.log";
constexpr int kMaxExceptionFrames = 12;
// A start-up that has not ended by then is likely hung: its lines are synced anyway.
constexpr std::chrono::seconds kStartupSyncDeadline{10};
constexpr std::array kFatalSignals{SIGABRT, SIGILL, SIGSEGV, SIGFPE, SIGBUS, SIGTRAP};

// The log's path as a plain C string, prepared before any signal handler can
// run, so that the handler never allocates.
std::array<char, 4096> signalSafeLogPath{};

std::mutex& traceLock() {
    static std::mutex lock;
    return lock;
}

std::chrono::steady_clock::time_point startTime() {
    static const auto start = std::chrono::steady_clock::now();
    return start;
}

QString environmentPath(const char* name) {
    return QString::fromLocal8Bit(qgetenv(name));
}


bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Opens the trace file without following a planted link; the trace may hold
// paths and device names, so only the user reads it.
int openLog(const QString& path, int extraFlags) {
    const QByteArray encoded = QFile::encodeName(path);
    return ::open(encoded.constData(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | extraFlags, 0600);
}

void prepareSignalPath(const QString& path) {
    const QByteArray encoded = QFile::encodeName(path);
    const std::size_t length = std::min<std::size_t>(encoded.size(), signalSafeLogPath.size() - 1);
    std::memcpy(signalSafeLogPath.data(), encoded.constData(), length);
    signalSafeLogPath[length] = '\0';
}

// Opens the log and waits until what was written to it is on the disk.
void syncLog(const char* path) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return;
    ::fdatasync(fd);
    ::close(fd);
}

// Brings the trace to the disk on a thread of its own. A mark's line is in the
// file when mark() returns, so a crash of the process keeps it without any
// sync; only a crash of the whole system loses lines not yet synced. Waiting
// for the disk after every line cost every start-up step several
// milliseconds, and a sync per line kept the disk busy all through start-up.
// So the lines of the start-up are synced once, when it ends (startupDone()),
// or at the latest kStartupSyncDeadline after launch when a start-up that
// hangs never says so; a crash syncs at once (see the handlers below). After
// the start-up the rare marks ask for a sync each, made moments later.
class DiskFlusher {
public:
    ~DiskFlusher() {
        {
            const std::lock_guard guard(mutex_);
            if (!thread_.joinable()) return;
            stopping_ = true;  // what is pending is still synced
        }
        wake_.notify_one();
        thread_.join();
    }

    void request(const QString& path) {
        {
            const std::lock_guard guard(mutex_);
            pending_ = QFile::encodeName(path);
            if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
        }
        wake_.notify_one();
    }

    void startupDone() {
        {
            const std::lock_guard guard(mutex_);
            startupOver_ = true;
        }
        wake_.notify_one();
    }

private:
    void run() {
        pthread_setname_np(pthread_self(), "orlune.boot.log");
        const auto deadline = startTime() + kStartupSyncDeadline;
        std::unique_lock guard(mutex_);
        while (true) {
            if (pending_.isEmpty()) {
                if (stopping_) return;
                wake_.wait(guard);
                continue;
            }
            if (!startupOver_ && !stopping_ && std::chrono::steady_clock::now() < deadline) {
                wake_.wait_until(guard, deadline);
                continue;
            }
            const QByteArray path = std::exchange(pending_, {});
            guard.unlock();
            syncLog(path.constData());
            guard.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    QByteArray pending_;
    bool startupOver_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

DiskFlusher& diskFlusher() {
    static DiskFlusher flusher;
    return flusher;
}

void writeLocked(const QString& path, const QByteArray& line) {
    if (path.isEmpty()) return;
    int fd = openLog(path, O_APPEND);
    if (fd < 0) {
        // The file went away while we ran: start it again with this line.
        fd = openLog(path, O_CREAT | O_TRUNC);
        if (fd < 0) return;
    }
    writeAll(fd, line.constData(), static_cast<std::size_t>(line.size()));
    ::close(fd);
    diskFlusher().request(path);
}

QString demangle(const char* mangled) {
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> readable(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
    return QString::fromUtf8(status == 0 && readable ? readable.get() : mangled);
}

QStringList currentStackSymbols() {
    std::array<void*, 64> addresses{};
    const int count = ::backtrace(addresses.data(), static_cast<int>(addresses.size()));
    const std::unique_ptr<char*, decltype(&std::free)> symbols(
        ::backtrace_symbols(addresses.data(), count), &std::free);
    QStringList frames;
    if (!symbols) return frames;
    // Skip this function and the terminate handler itself.
    for (int index = 2; index < count; ++index) frames << QString::fromLocal8Bit(symbols.get()[index]);
    return frames;
}

[[noreturn]] void onTerminate() {
    QString name = QStringLiteral("unknown exception");
    std::optional<QString> reason;
    if (const std::type_info* type = abi::__cxa_current_exception_type()) name = demangle(type->name());
    if (const std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& error) {
            if (error.what() && *error.what()) reason = QString::fromUtf8(error.what());
        } catch (...) {
        }
    }
    for (const QString& line : uncaughtExceptionLines(name, reason, currentStackSymbols())) mark(line);
    // The system may go down with the process: the lines so far are on the disk first.
    if (signalSafeLogPath[0] != '\0') syncLog(signalSafeLogPath.data());
    std::abort();
}

void onFatalSignal(int signalNumber) {
    std::array<char, 64> line{};
    const std::size_t length = formatFatalSignalLine(signalNumber, line.data(), line.size());
    writeAll(STDERR_FILENO, line.data(), length);
    if (signalSafeLogPath[0] != '\0') {
        const int fd = ::open(signalSafeLogPath.data(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            writeAll(fd, line.data(), length);
            ::fdatasync(fd);  // safe in a signal handler, as a plain system call
            ::close(fd);
        }
    }
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

QString executableFolder() {
    const QFileInfo executable(QStringLiteral("/proc/self/exe"));
    return QFileInfo(executable.symLinkTarget()).absolutePath();
}

}  // namespace

QByteArray formatLine(qint64 elapsedMs, const QString& text) {
    return QStringLiteral("[%1ms] %2\n").arg(elapsedMs, 6).arg(text).toUtf8();
}

QString resolveLogPath(const QString& stateFolder, const QString& runtimeDir) {
    if (!stateFolder.isEmpty()) {
        const QString& folder = stateFolder;
        if (QDir().mkpath(folder) && QFileInfo(folder).isWritable()) {
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            return folder + QLatin1Char('/') + QLatin1String(kLogFileName);
        }
    }
    // Never the shared temporary folder: another user could plant a link there.
    if (!runtimeDir.isEmpty() && QFileInfo(runtimeDir).isDir() && QFileInfo(runtimeDir).isWritable())
        return runtimeDir + QLatin1Char('/') + QLatin1String(kLogFileName);
    return {};
}

QString logPath() {
    static const QString path = [] {
        QString resolved = resolveLogPath(XdgPaths::appState(), environmentPath("XDG_RUNTIME_DIR"));
        prepareSignalPath(resolved);
        return resolved;
    }();
    return path;
}

QStringList uncaughtExceptionLines(const QString& name, const std::optional<QString>& reason,
                                   const QStringList& frames) {
    QStringList lines;
    lines << QStringLiteral("UNCAUGHT EXCEPTION: ") + name + QStringLiteral(" \u2014 ") +
                 reason.value_or(QStringLiteral("no reason"));
    for (const QString& frame : frames.mid(0, kMaxExceptionFrames)) lines << QStringLiteral("    ") + frame;
    return lines;
}

std::size_t formatFatalSignalLine(int signalNumber, char* buffer, std::size_t capacity) {
    static constexpr char kPrefix[] = "FATAL SIGNAL ";
    constexpr std::size_t prefixLength = sizeof(kPrefix) - 1;
    std::array<char, 16> digits{};
    std::size_t digitCount = 0;
    unsigned value = signalNumber < 0 ? 0U : static_cast<unsigned>(signalNumber);
    do {
        digits[digitCount++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0 && digitCount < digits.size());
    const std::size_t length = prefixLength + digitCount + 1;
    if (length > capacity) return 0;
    std::memcpy(buffer, kPrefix, prefixLength);
    for (std::size_t index = 0; index < digitCount; ++index)
        buffer[prefixLength + index] = digits[digitCount - 1 - index];
    buffer[length - 1] = '\n';
    return length;
}

void begin() {
    const QString path = logPath();
    bool linked = false;
    {
        const std::lock_guard guard(traceLock());
        if (!path.isEmpty()) {
            const int fd = openLog(path, O_CREAT | O_TRUNC);
            if (fd >= 0) ::close(fd);
            linked = fd < 0 && errno == ELOOP;
        }
    }
    // Never written through: the lines go only to the standard log.
    if (linked)
        qWarning().noquote() << "The boot log" << path
                             << "is a symbolic link, which is not followed; nothing is written to it";
    mark(QStringLiteral("=== Orlune launch ==="));
    mark(QStringLiteral("pid %1").arg(::getpid()));
    mark(QStringLiteral("bundle ") + executableFolder());
    mark(QStringLiteral("os ") + QSysInfo::prettyProductName());
    mark(QStringLiteral("sandboxed ") +
         (qEnvironmentVariableIsSet("APP_SANDBOX_CONTAINER_ID") ? QStringLiteral("true") : QStringLiteral("false")));
}

void mark(const QString& text) {
    const auto now = std::chrono::steady_clock::now();
    const auto start = startTime();
    const qint64 elapsed = std::max<qint64>(
        0, std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count());
    const QByteArray line = formatLine(elapsed, text);
    const QString path = logPath();

    const std::lock_guard guard(traceLock());
    writeLocked(path, line);
    if (qEnvironmentVariableIsSet("CAMERA_VERBOSE"))
        writeAll(STDERR_FILENO, line.constData(), static_cast<std::size_t>(line.size()));
}

void startupDone() { diskFlusher().startupDone(); }

bool markOnce(const QString& text) {
    static std::mutex seenLock;
    static QSet<QString> seen;
    {
        const std::lock_guard guard(seenLock);
        if (seen.contains(text)) return false;
        seen.insert(text);
    }
    mark(text);
    return true;
}

void installCrashHandlers() {
    logPath();  // fixes the path the signal handler writes to
    std::set_terminate(&onTerminate);
    for (const int signalNumber : kFatalSignals) {
        struct sigaction action {};
        action.sa_handler = &onFatalSignal;
        sigemptyset(&action.sa_mask);
        ::sigaction(signalNumber, &action, nullptr);
    }
}

}  // namespace Boot
