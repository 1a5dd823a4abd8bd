// A warm screenshot of the whole screen against a whole `scrot` process, in
// the same run. Ours is what the application does for a shot: from "take the
// display" to the file published under its final name (the `saved` signal),
// through the X11 grabber and the PNG writer the application uses, and then
// the reading of the shot's text for its link and date (`CaptureInsight`
// with the application's own reader and quiet time, until the reading ends).
// The reference is `scrot -o FILE` from its start to its exit, and for the
// shot with its reading, scrot and then the `tesseract` command (one thread,
// the same language, engine and page layout) reading scrot's picture with our
// window painted white, the page our reading reads. Both shoot the
// same screen: on its left half a window of this process (the application's
// own, which the reading leaves out), on its right half a page of another
// process (this program started again with --page), each a desktop-like scene
// of text, controls and a photograph-like area, so the files can be compared
// too. The shot and its reading are printed apart and together.
//
// Two shots of each are made first and not counted (fonts, the PNG
// library's first use, the segment). Then they take turns, --shots times, so
// a change in the machine's load weighs on both alike; figures are medians.
// Processor time is user + system: ours from getrusage (every thread of the
// process, the reading thread's too) plus the time the reader's helper process
// ran for the shot (/proc schedstat), the reference's from wait4. Resident
// memory is this process's, read before the first shot, once the last reading
// is done (the engine still kept in its helper, as between shots; the helper's
// own size apart), with the shots' preview cards dismissed, and once the
// reader has let its engine go after its quiet time and its helper is gone.
// Each side's peak memory is taken over its own idle size: ours over this
// process's size just before each shot (its reading included), scrot's
// whole peak (GNU time, apart from the rounds) over that of `scrot --version`.
//
// Needs an X server and scrot (package `scrot`): run pinned, e.g.
//   taskset -c 6,7 xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/screen/bench_screenshot
//   bench_screenshot [--shots=N]
// Needs the tesseract command too (package tesseract-ocr).
#include "core/app_preferences.h"
#include "platform/desktop/desktop_notifications.h"
#include "platform/x11/x11_screen_capture.h"
#include "screen/capture_insight.h"
#include "screen/screenshot.h"
#include "../support/throwaway_home.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

extern char** environ;

namespace {

class QuietNotifications : public DesktopNotifications {
public:
    QFuture<bool> notify(const QString&, const QString&) override { return QtFuture::makeReadyFuture(true); }
    QFuture<bool> notifyReplacing(const QString&, const QString&, const QString&) override {
        return QtFuture::makeReadyFuture(true);
    }
};

// What a desktop shows: a title bar, lines of text, a few controls and a
// photograph-like area (a smooth gradient with a little grain).
class Scene : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(236, 238, 242));
        painter.fillRect(QRect(0, 0, width(), 36), QColor(40, 44, 52));
        painter.setPen(Qt::white);
        painter.drawText(QRect(16, 0, 800, 36), Qt::AlignVCenter, QStringLiteral("Mail - Inbox (3 unread)"));
        painter.setPen(QColor(30, 30, 30));
        QFont font = painter.font();
        font.setPixelSize(15);
        painter.setFont(font);
        for (int line = 0; line < 40; ++line) {
            painter.drawText(QPoint(40, 80 + line * 24),
                             QStringLiteral("%1  Re: the quarterly figures, the plan for June and the notes from "
                                            "Friday's meeting in room %2")
                                 .arg(line + 1)
                                 .arg(line * 7 % 13));
        }
        for (int button = 0; button < 8; ++button) {
            const QRect box(40 + button * 110, height() - 60, 96, 32);
            painter.setBrush(QColor(70 + button * 20, 120, 200));
            painter.setPen(Qt::NoPen);
            painter.drawRoundedRect(box, 6, 6);
        }
        if (photo_.isNull()) photo_ = photograph(QSize(760, 560));
        painter.drawImage(QPoint(width() - 820, 80), photo_);
    }

private:
    static QImage photograph(QSize size) {
        QImage made(size, QImage::Format_RGB32);
        QRandomGenerator grain(11);
        for (int y = 0; y < size.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(made.scanLine(y));
            for (int x = 0; x < size.width(); ++x) {
                const int noise = static_cast<int>(grain.bounded(9)) - 4;
                line[x] = qRgb(std::clamp(60 + x * 150 / size.width() + noise, 0, 255),
                               std::clamp(90 + y * 120 / size.height() + noise, 0, 255),
                               std::clamp(180 - x * 80 / size.width() + noise, 0, 255));
            }
        }
        return made;
    }
    QImage photo_;
};

double cpuSecondsOf(const rusage& usage) {
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double ownCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return cpuSecondsOf(usage);
}

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The peak resident size of this process since `resetPeak` (Linux resets it on "5").
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

double peakResidentMebibytes() {
    std::ifstream status("/proc/self/status");
    std::string field;
    double kib = 0;
    while (status >> field)
        if (field == "VmHWM:" && status >> kib) break;
    return kib / 1024.0;
}

double residentMebibytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The reader's helper processes this process has running: children named
// orlune-reader that have not ended.
std::vector<pid_t> readerHelpers() {
    std::vector<pid_t> found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const auto pid = static_cast<pid_t>(entry.toInt(&number));
        if (!number) continue;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        // "pid (name) state ppid …"; the name may hold spaces and parentheses.
        const std::size_t open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open) continue;
        char state = 0;
        pid_t parent = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) != 2) continue;
        if (line.substr(open + 1, close - open - 1) == "orlune-reader" && state != 'Z' && parent == getpid())
            found.push_back(pid);
    }
    return found;
}

// The processor time the running helpers have had (their schedstat: every
// thread, user and system, in nanoseconds).
double helperCpuSeconds() {
    double seconds = 0;
    for (const pid_t pid : readerHelpers()) {
        std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
        double nanoseconds = 0;
        if (schedstat >> nanoseconds) seconds += nanoseconds / 1e9;
    }
    return seconds;
}

double residentMebibytesOf(pid_t pid) {
    std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Wakes the interface thread, which waits for events.
void wakeInterface() { QMetaObject::invokeMethod(QCoreApplication::instance(), [] {}, Qt::QueuedConnection); }

// The application's own insight, told when a reading has ended and when the
// reader has let its engine go, and how much processor time the reading
// thread spent.
struct Reading {
    std::atomic<int> reads = 0;
    std::atomic<int> rests = 0;
    std::atomic<double> cpuSeconds = 0;
    std::atomic<double> readText = 0;      // characters read, the last reading

    CaptureInsight::Hooks hooks() {
        CaptureInsight::Hooks hooks = CaptureInsight::systemHooks();
        hooks.reader = [this, read = hooks.reader](const QImage& image) {
            const double before = threadCpuSeconds();
            QString text = read(image);
            cpuSeconds = cpuSeconds + (threadCpuSeconds() - before);
            readText = static_cast<double>(text.size());
            ++reads;
            wakeInterface();
            return text;
        };
        hooks.rest = [this, rest = hooks.rest] {
            const double before = threadCpuSeconds();
            rest();
            cpuSeconds = cpuSeconds + (threadCpuSeconds() - before);
            ++rests;
            wakeInterface();
        };
        return hooks;
    }
};

struct Shot {
    double milliseconds = 0;     // to the file
    double cpuMilliseconds = 0;  // the whole shot with its reading
    double readingCpuMilliseconds = 0;  // ours: the reading thread's and the helper's; the reference's: tesseract's
    qint64 bytes = 0;
    double peakMebibytes = 0;  // ours: the peak resident size over the size before the shot
};

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

Shot ours(Screenshot& engine, Reading& reading) {
    QString file;
    const QMetaObject::Connection connection =
        QObject::connect(&engine, &Screenshot::saved, [&file](const QString& url) { file = url; });
    const int reads = reading.reads;
    const double readingBefore = reading.cpuSeconds;
    const double cpuBefore = ownCpuSeconds();
    // Zero when the helper is not running yet: this shot's reading starts it.
    const double helperBefore = helperCpuSeconds();
    resetPeak();
    const double residentBefore = residentMebibytes();
    QElapsedTimer timer;
    timer.start();
    engine.take(Screenshot::Shape::display);
    // Waits for events without spinning: this thread's processor time is
    // part of the figure. The timer only bounds a wait that would not end.
    QTimer limit;
    limit.start(1000);
    while (file.isEmpty() && timer.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    Shot shot;
    shot.milliseconds = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    QObject::disconnect(connection);
    if (file.isEmpty()) return {};
    // The shot is done for the user; the application goes on reading it.
    while (reading.reads == reads && timer.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (reading.reads == reads) return {};
    // The queued findings reach the interface thread.
    QCoreApplication::processEvents();
    const double helper = helperCpuSeconds() - helperBefore;
    shot.cpuMilliseconds = 1000 * (ownCpuSeconds() - cpuBefore + helper);
    shot.readingCpuMilliseconds = 1000 * (reading.cpuSeconds - readingBefore + helper);
    shot.bytes = QFileInfo(file).size();
    shot.peakMebibytes = peakResidentMebibytes() - residentBefore;
    QFile::remove(file);
    return shot;
}

// A program's peak resident size (MiB) as GNU time reports it, a small
// process that starts it: one started straight from this process (posix_spawn
// or fork) inherits this process's peak in its own. -1 when it fails.
double peakOfRun(const QStringList& command) {
    QTemporaryDir folder;
    const QString report = folder.filePath(QStringLiteral("peak"));
    QProcess process;
    process.start(QStringLiteral("/usr/bin/time"), QStringList{QStringLiteral("-f"), QStringLiteral("%M"),
                                                               QStringLiteral("-o"), report} + command);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return -1;
    QFile file(report);
    bool read = false;
    const double kib = file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toDouble(&read) : 0;
    return read ? kib / 1024.0 : -1;
}

// scrot's peak for a shot over its peak when it shoots nothing (its
// libraries loaded), untimed runs apart from the rounds; -1 when it fails.
double scrotPeakOverIdle(const QString& folder) {
    const double idle = peakOfRun({QStringLiteral("scrot"), QStringLiteral("--version")});
    std::vector<double> peaks;
    for (int i = 0; i < 3; ++i)
        peaks.push_back(peakOfRun({QStringLiteral("scrot"), QStringLiteral("-o"), QDir(folder).filePath(QStringLiteral("peak.png"))}));
    const double peak = median(peaks);
    return idle < 0 || *std::min_element(peaks.begin(), peaks.end()) < 0 ? -1 : peak - idle;
}

// Runs a program to its end, what it prints dropped; its processor time in
// seconds, -1 when it fails.
double runToEnd(const std::vector<const char*>& arguments, char* const* environment) {
    std::vector<const char*> argv = arguments;
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned =
        posix_spawnp(&child, argv.front(), &quiet, nullptr, const_cast<char* const*>(argv.data()), environment);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0) return -1;
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? cpuSecondsOf(usage) : -1;
}

// The environment with OpenMP held to one thread, as our reader runs.
class OneThreadEnvironment {
public:
    OneThreadEnvironment() {
        for (char** variable = environ; *variable; ++variable) {
            if (std::string_view(*variable).starts_with("OMP_THREAD_LIMIT=")) continue;
            pointers_.push_back(*variable);
        }
        pointers_.push_back(limit_.data());
        pointers_.push_back(nullptr);
    }
    char* const* get() const { return pointers_.data(); }

private:
    std::string limit_ = "OMP_THREAD_LIMIT=1";
    std::vector<char*> pointers_;
};

// scrot from its start to its exit; then, apart from its time, the tesseract
// command reading scrot's picture (its processor time is the reading's) with
// `leftOut` painted white, as our reading leaves our own window out.
Shot reference(const QString& folder, const QRect& leftOut, const OneThreadEnvironment& oneThread) {
    const std::string file = QDir(folder).filePath(QStringLiteral("scrot.png")).toStdString();
    QElapsedTimer timer;
    timer.start();
    const double scrot = runToEnd({"scrot", "-o", file.c_str()}, environ);
    Shot shot;
    shot.milliseconds = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    if (scrot < 0) return {};
    shot.bytes = QFileInfo(QString::fromStdString(file)).size();
    QImage page(QString::fromStdString(file));
    QPainter(&page).fillRect(leftOut, Qt::white);
    const std::string pageFile = QDir(folder).filePath(QStringLiteral("page.png")).toStdString();
    if (!page.save(QString::fromStdString(pageFile))) return {};
    const double tesseract =
        runToEnd({"tesseract", pageFile.c_str(), "-", "-l", "eng", "--oem", "1", "--psm", "3"}, oneThread.get());
    if (tesseract < 0) return {};
    shot.cpuMilliseconds = 1000 * (scrot + tesseract);
    shot.readingCpuMilliseconds = 1000 * tesseract;
    return shot;
}

void print(const char* name, const std::vector<Shot>& shots) {
    std::vector<double> wall, cpu, shotAlone, reading, bytes;
    for (const Shot& shot : shots) {
        wall.push_back(shot.milliseconds);
        cpu.push_back(shot.cpuMilliseconds);
        shotAlone.push_back(shot.cpuMilliseconds - shot.readingCpuMilliseconds);
        reading.push_back(shot.readingCpuMilliseconds);
        bytes.push_back(static_cast<double>(shot.bytes));
    }
    std::printf("  %-8s %7.1f ms to the file (min %.1f, max %.1f)  %7.1f ms CPU", name, median(wall),
                *std::min_element(wall.begin(), wall.end()), *std::max_element(wall.begin(), wall.end()), median(cpu));
    if (median(reading) > 0)
        std::printf(" (the shot %.1f, its reading %.1f)", median(shotAlone), median(reading));
    std::printf("  %8.0f bytes\n", median(bytes));
}

// The other application's page beside ours: this program again, with --page.
class PageProcess {
public:
    explicit PageProcess(const char* self) {
        const char* arguments[] = {self, "--page", nullptr};
        if (posix_spawn(&pid_, "/proc/self/exe", nullptr, nullptr, const_cast<char* const*>(arguments), environ) != 0)
            pid_ = 0;
    }
    ~PageProcess() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    PageProcess(const PageProcess&) = delete;
    PageProcess& operator=(const PageProcess&) = delete;
    bool started() const { return pid_ > 0; }

private:
    pid_t pid_ = 0;
};

// Shows the scene on the given half of the screen until ended.
void showScene(Scene& scene, bool rightHalf) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const int half = screen.width() / 2;
    scene.setWindowFlag(Qt::FramelessWindowHint);
    scene.setGeometry(rightHalf ? QRect(screen.left() + half, screen.top(), screen.width() - half, screen.height())
                                : QRect(screen.left(), screen.top(), half, screen.height()));
    scene.show();
}

}  // namespace

int main(int argc, char** argv) {
    int shots = 15;
    bool page = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("--shots=", 0) == 0) shots = std::max(1, std::atoi(argument.c_str() + 8));
        if (argument == "--page") page = true;
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::cerr << "bench_screenshot needs an X server: run it under xvfb-run -s \"-screen 0 1920x1080x24\"\n";
        return 1;
    }
    const ThrowawayHome home;
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    if (page) {
        Scene scene;
        showScene(scene, true);
        return QApplication::exec();
    }

    const PageProcess beside(argv[0]);
    if (!beside.started()) {
        std::cerr << "the page beside ours did not start\n";
        return 1;
    }
    Scene scene;
    showScene(scene, false);
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 1000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    auto capture = X11ScreenCapture::open();
    if (!capture) {
        std::cerr << "no X screen: " << capture.error().errorDescription().toStdString() << "\n";
        return 1;
    }
    const AppPreferences::DesktopScheme desktop = [] { return ColorScheme::light; };
    AppPreferences preferences(desktop);
    QuietNotifications notifications;
    Screenshot engine(preferences, **capture, notifications);
    Reading reading;
    engine.setInsight(std::make_unique<CaptureInsight>(reading.hooks()));
    QDir().mkpath(preferences.screenshotDirectory());

    const double residentBefore = residentMebibytes();
    const OneThreadEnvironment oneThread;
    std::vector<Shot> mine, theirs;
    for (int round = -2; round < shots; ++round) {
        const Shot a = ours(engine, reading);
        const Shot b = reference(home.path(), scene.geometry(), oneThread);
        if (a.bytes == 0 || b.bytes == 0) {
            std::cerr << (a.bytes == 0 ? "our shot failed\n"
                                       : "scrot or tesseract failed (are scrot and tesseract-ocr installed?)\n");
            return 1;
        }
        if (round < 0) continue;  // warming up
        mine.push_back(a);
        theirs.push_back(b);
    }
    // The preview cards closed, as a user would: what stays is what the shots
    // and their readings left behind.
    // (The list is copied: a dismissal changes it. The copy goes before
    // anything is measured, or it would hold the last four pictures itself.)
    for (const Screenshot::Shot& shot : QList<Screenshot::Shot>(engine.shots())) engine.dismiss(shot);
    QCoreApplication::processEvents();
    const double residentAfter = residentMebibytes();
    double helperResident = 0;
    for (const pid_t helper : readerHelpers()) helperResident += residentMebibytesOf(helper);

    // The grab alone, which the engine runs on its writer thread: the
    // server's copy into the kept segment and ours out of it.
    std::vector<double> grabs;
    if (const auto content = (*capture)->shareableContent(); content && !content->monitors.empty()) {
        const uint32_t display = content->monitors.front().number;
        // The engine keeps its last four shots: each grab gets fresh memory, as there.
        std::vector<QImage> kept;
        for (int i = 0; i < shots; ++i) {
            QElapsedTimer timer;
            timer.start();
            const auto picture = (*capture)->grab(display, std::nullopt);
            if (!picture) continue;
            grabs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
            kept.push_back(*picture);
            if (kept.size() > 4) kept.erase(kept.begin());
        }
    }
    const QSize size = QGuiApplication::primaryScreen()->geometry().size() * QGuiApplication::primaryScreen()->devicePixelRatio();
    std::printf("warm screenshot of a %dx%d screen, %d shots each, taking turns (medians)\n", size.width(),
                size.height(), shots);
    print("ours", mine);
    print("scrot", theirs);
    std::vector<double> ourPeaks;
    for (const Shot& shot : mine) ourPeaks.push_back(shot.peakMebibytes);
    std::printf("  peak memory over each side's idle size: ours %.1f MiB (median, its reading included), scrot %.1f MiB\n",
                median(ourPeaks), scrotPeakOverIdle(home.path()));
    if (!grabs.empty())
        std::printf("  the grab alone (on the writer thread in the application): %.1f ms (min %.1f)\n", median(grabs),
                    *std::min_element(grabs.begin(), grabs.end()));
    std::vector<double> wallRatio, cpuRatio, bytesRatio;
    for (std::size_t i = 0; i < mine.size(); ++i) {
        wallRatio.push_back(mine[i].milliseconds / theirs[i].milliseconds);
        cpuRatio.push_back(mine[i].cpuMilliseconds / theirs[i].cpuMilliseconds);
        bytesRatio.push_back(static_cast<double>(mine[i].bytes) / static_cast<double>(theirs[i].bytes));
    }
    const double latency = median(wallRatio), cpu = median(cpuRatio), bytes = median(bytesRatio);
    std::vector<double> shotRatio;
    for (std::size_t i = 0; i < mine.size(); ++i)
        shotRatio.push_back((mine[i].cpuMilliseconds - mine[i].readingCpuMilliseconds) /
                            (theirs[i].cpuMilliseconds - theirs[i].readingCpuMilliseconds));
    const double shotAlone = median(shotRatio);
    std::printf("  latency ours/scrot %.2f (target <= 0.9)%s\n", latency, latency <= 0.9 ? "" : "  ABOVE TARGET");
    std::printf("  processor time: the shot ours/scrot %.2f; the shot with its reading ours/(scrot + tesseract) %.2f "
                "(target <= 1.0)%s\n",
                shotAlone, cpu, cpu <= 1.0 ? "" : "  ABOVE TARGET");
    std::printf("  the last reading read %.0f characters of the page beside ours\n",
                reading.readText.load());
    std::printf("  file size ours/scrot %.3f (target <= 1.02)%s\n", bytes, bytes <= 1.02 ? "" : "  ABOVE TARGET");
    std::printf("  resident %.1f MiB before the first shot, %.1f MiB once the last reading is done, the engine kept "
                "(%+.1f MiB; the reader's helper process %.1f MiB more)\n",
                residentBefore, residentAfter, residentAfter - residentBefore, helperResident);
    // The reader lets its engine go once no shot came for its quiet time.
    QTimer tick;
    tick.start(1000);
    QElapsedTimer quiet;
    quiet.start();
    const qint64 limit = std::chrono::milliseconds(CaptureInsight::kQuietTime).count() + 30000;
    while (reading.rests == 0 && quiet.elapsed() < limit) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (reading.rests == 0) {
        std::printf("  the reader kept its engine past its quiet time  ABOVE TARGET\n");
        return 1;
    }
    QCoreApplication::processEvents();
    const bool helperGone = readerHelpers().empty();
    const double rested = residentMebibytes();
    const double left = rested - residentBefore;
    std::printf("  resident %.1f MiB after the quiet time, the reader's helper %s (%+.1f MiB over before the first "
                "shot, target <= 20)%s\n",
                rested, helperGone ? "gone" : "STILL RUNNING", left, left <= 20 && helperGone ? "" : "  ABOVE TARGET");
    return 0;
}
