// The live viewfinder against a GStreamer pipeline that shows the same camera,
// in the same run. The camera tab runs as the application runs it (its
// capture core, coordinator and models) on a live 1080p30 test camera showing
// the moving ball, in the application's own window at the size it opens at on
// this screen (on a 1920 × 1080 screen the viewfinder is smaller than the
// frame, so every frame is scaled as in the application); the reference is
//   gst-launch-1.0 videotestsrc is-live=true pattern=ball
//                  ! video/x-raw,width=1920,height=1080,framerate=30/1
//                  ! videoconvert ! videoscale ! video/x-raw,width=W,height=H ! ximagesink
// with W × H the viewfinder's own size (printed), so both scale the same
// frames to the same number of pixels on screen. Figures: processor time per camera frame (user + system, from
// getrusage for the tab and /proc/<pid>/stat for the reference) and resident
// memory, with no look, with the noir look and with the Comic effect. Phases alternate (reference,
// plain, noir, comic, twice) so a change in the machine's load weighs on all alike.
//
// Needs an X server (run under xvfb-run -s "-screen 0 1920x1080x24") and
// gst-launch-1.0 with ximagesink. Pin it from outside (taskset).
//
//   bench_preview [--seconds=N] [--warmup=N] [--shot=FILE]
//
// --shot writes what the screen shows of the tab (plain, then noir and Comic
// in FILE's name with "-noir" and "-comic" added) and measures nothing.
#include "camera_tab_harness.h"

#include "camera/stream/capture_core.h"
#include "camera_ui/orlune_screen.h"
#include "camera_ui/viewfinder/viewfinder.h"
#include "camera_ui/viewfinder/viewfinder_stack.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double kRate = 30;
const char* const kCamera =
    "videotestsrc is-live=true pattern=ball ! capsfilter caps=\"video/x-raw,width=1920,height=1080,framerate=30/1\"";
int seconds = 10;
int warmupSeconds = 3;

struct Figure {
    double cpuSeconds = 0;
    double frames = 0;
    double painted = 0;
    double residentMiB = 0;
    double wallSeconds = 0;

    double msPerFrame() const { return frames > 0 ? 1000 * cpuSeconds / frames : 0; }
    double coreShare() const { return wallSeconds > 0 ? 100 * cpuSeconds / wallSeconds : 0; }
};

double ownCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// User + system time of another process, from /proc/<pid>/stat.
double cpuSecondsOf(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long user = 0, system = 0;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    for (int index = 3; index <= 15 && fields >> field; ++index) {
        if (index == 14) user = std::stoull(field);
        if (index == 15) system = std::stoull(field);
    }
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::string loadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// Counts the paint events each kind of widget gets, to show what repaints with every frame.
class PaintCounter : public QObject {
public:
    std::map<std::string, long> counts;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++counts[watched->metaObject()->className()];
        return false;
    }
};

// The camera tab as the application runs it, counting the camera's frames
// and the pictures the viewfinder shows.
class CameraTab {
public:
    CameraTab() { counter_ = tab_.capture().frames().subscribe([this](const CameraFrame&) { ++frames_; }); }

    // Shows the tab and waits for the first picture.
    bool show() {
        Viewfinder* view = tab_.showAndWaitForPicture();
        if (!view) return false;
        if (watched_ != view) {
            QObject::connect(view, &Viewfinder::pictureChanged, [this] { ++painted_; });
            watched_ = view;
        }
        return true;
    }

    // Hidden, the tab stops its camera.
    void hide() {
        tab_.hide();
        QElapsedTimer timer;
        timer.start();
        while (tab_.capture().status().isRunning() && timer.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        runEventLoopFor(0.5);  // the pipeline goes down on the configuration thread
    }

    QSize viewfinderSize() const {
        const Viewfinder* view = tab_.screen().viewfinderStack()->viewfinder();
        return view ? view->size() : QSize();
    }

    void setFilter(const QString& id) { tab_.state().setFilterID(id); }
    void setEffect(const QString& id) { tab_.state().setEffectID(id); }

    // What the X server shows of the tab, once a few frames with the current settings have come.
    bool shoot(const QString& path) {
        runEventLoopFor(warmupSeconds);
        const QRect area(tab_.screen().mapToGlobal(QPoint(0, 0)), tab_.screen().size());
        const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
        return shot.save(path);
    }

    Figure measure() {
        runEventLoopFor(warmupSeconds);
        const long framesBefore = frames_.load();
        const long paintedBefore = painted_;
        PaintCounter paints;
        const bool countPaints = qEnvironmentVariableIsSet("BENCH_PREVIEW_PAINTS");
        if (countPaints) qApp->installEventFilter(&paints);
        const double cpuBefore = ownCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        runEventLoopFor(seconds);
        if (countPaints) {
            qApp->removeEventFilter(&paints);
            for (const auto& [name, count] : paints.counts) std::printf("    %-28s %6ld paints\n", name.c_str(), count);
        }
        Figure figure;
        figure.wallSeconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
        figure.cpuSeconds = ownCpuSeconds() - cpuBefore;
        figure.frames = static_cast<double>(frames_.load() - framesBefore);
        figure.painted = static_cast<double>(painted_ - paintedBefore);
        figure.residentMiB = residentMiBOf("self");
        return figure;
    }

private:
    CameraTabHarness tab_;
    FrameSubscription counter_;
    std::atomic<long> frames_{0};
    long painted_ = 0;
    QPointer<Viewfinder> watched_;
};

// The reference pipeline in a child process, showing the same camera at the same size.
Figure measureReference(QSize size) {
    const std::string caps =
        "video/x-raw,width=" + std::to_string(size.width()) + ",height=" + std::to_string(size.height());
    const pid_t child = fork();
    if (child == 0) {
        const char* arguments[] = {"gst-launch-1.0", "-q", "videotestsrc", "is-live=true", "pattern=ball", "!",
                                   "video/x-raw,width=1920,height=1080,framerate=30/1", "!", "videoconvert", "!",
                                   "videoscale", "!", caps.c_str(), "!", "ximagesink", nullptr};
        execvp(arguments[0], const_cast<char* const*>(arguments));
        std::perror("gst-launch-1.0");
        _exit(127);
    }
    Figure figure;
    if (child < 0) return figure;
    runEventLoopFor(warmupSeconds);
    const double before = cpuSecondsOf(child);
    QElapsedTimer wall;
    wall.start();
    runEventLoopFor(seconds);
    figure.wallSeconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
    figure.cpuSeconds = cpuSecondsOf(child) - before;
    // A live source at 30 frames a second into a sink that keeps time.
    figure.frames = figure.wallSeconds * kRate;
    figure.painted = figure.frames;
    figure.residentMiB = residentMiBOf(std::to_string(child));
    kill(child, SIGINT);
    int status = 0;
    for (int tries = 0; tries < 50 && waitpid(child, &status, WNOHANG) == 0; ++tries) runEventLoopFor(0.05);
    if (waitpid(child, &status, WNOHANG) == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    if (figure.cpuSeconds <= 0) figure.frames = 0;  // it did not run
    return figure;
}

void print(const char* name, const Figure& figure) {
    std::printf("  %-10s %6.2f ms CPU per frame  %5.1f %% of a core  %6.1f MiB resident  %5.1f frames/s shown\n", name,
                figure.msPerFrame(), figure.coreShare(), figure.residentMiB,
                figure.wallSeconds > 0 ? figure.painted / figure.wallSeconds : 0);
}

Figure mean(const std::vector<Figure>& figures) {
    Figure sum;
    for (const Figure& figure : figures) {
        sum.cpuSeconds += figure.cpuSeconds;
        sum.frames += figure.frames;
        sum.painted += figure.painted;
        sum.wallSeconds += figure.wallSeconds;
        sum.residentMiB = std::max(sum.residentMiB, figure.residentMiB);  // the largest seen
    }
    return sum;
}

}  // namespace

int main(int argc, char** argv) {
    QString shot;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("--shot=", 0) == 0) shot = QString::fromStdString(argument.substr(7));
        if (argument.rfind("--seconds=", 0) == 0) seconds = std::max(1, std::atoi(argument.c_str() + 10));
        if (argument.rfind("--warmup=", 0) == 0) warmupSeconds = std::max(1, std::atoi(argument.c_str() + 9));
    }
    QTemporaryDir home;
    if (!prepareTabEnvironment(home, kCamera, "bench_preview")) return 1;
    QApplication application(argc, argv);

    std::vector<Figure> reference, plain, noir, comic;
    QSize size;
    {
        CameraTab tab;
        if (!tab.show()) {
            std::cerr << "the camera tab showed no picture\n";
            return 1;
        }
        size = tab.viewfinderSize();
        if (!shot.isEmpty()) {
            const auto named = [&shot](const char* suffix) {
                QString path = shot;
                return path.insert(shot.lastIndexOf(QLatin1Char('.')), QLatin1String(suffix));
            };
            tab.setFilter(QStringLiteral("none"));
            bool written = tab.shoot(shot);
            tab.setFilter(QStringLiteral("noir"));
            written = tab.shoot(named("-noir")) && written;
            tab.setFilter(QStringLiteral("none"));
            tab.setEffect(QStringLiteral("comic"));
            written = tab.shoot(named("-comic")) && written;
            if (!written) std::cerr << "the screenshots could not be written\n";
            return written ? 0 : 1;
        }
        for (int round = 0; round < 2; ++round) {
            // The tab hides (and its camera stops) while the reference runs,
            // so the two never share the processors.
            if (round > 0 && !tab.show()) {
                std::cerr << "the camera tab showed no picture again\n";
                return 1;
            }
            tab.setFilter(QStringLiteral("none"));
            plain.push_back(tab.measure());
            tab.setFilter(QStringLiteral("noir"));
            noir.push_back(tab.measure());
            tab.setFilter(QStringLiteral("none"));
            tab.setEffect(QStringLiteral("comic"));
            comic.push_back(tab.measure());
            tab.setEffect(QStringLiteral("none"));
            tab.hide();
            reference.push_back(measureReference(size));
        }
    }

    const Figure ref = mean(reference), ours = mean(plain), look = mean(noir), effect = mean(comic);
    std::printf("live preview, 1920x1080 at 30 frames/s into a %dx%d viewfinder, %d s per phase after %d s warm-up\n",
                size.width(), size.height(), seconds, warmupSeconds);
    print("reference", ref);
    print("plain", ours);
    print("noir", look);
    print("comic", effect);
    // No look at all costs little more than the reference; a look or an effect at most 1.6 times it.
    const struct {
        const char* name;
        const Figure& figure;
        double target;
    } ratios[] = {{"plain", ours, 1.15}, {"noir", look, 1.6}, {"comic", effect, 1.6}};
    for (const auto& ratio : ratios) {
        const double value = ref.msPerFrame() > 0 ? ratio.figure.msPerFrame() / ref.msPerFrame() : 0;
        std::printf("  ratio %-5s/reference %.2f (target <= %.2f)%s\n", ratio.name, value, ratio.target,
                    value <= ratio.target ? "" : "  ABOVE TARGET");
    }
    const double resident = std::max({ours.residentMiB, look.residentMiB, effect.residentMiB});
    std::printf("  resident %.1f MiB (target <= 110)%s; load average %s\n", resident, resident <= 110 ? "" : "  ABOVE TARGET",
                loadAverage().c_str());
    return 0;
}
