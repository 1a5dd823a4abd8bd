// Screen recording against ffmpeg's x11grab on the same Xvfb screen
// (1920 × 1080, scale 1): a child process animates the whole screen while the
// recorder, then `ffmpeg -f x11grab` with the same profile, preset and bit
// rate, record 10 s at 30 and at 60 pictures a second. Both movies are probed
// alike; the figures are the pictures each lost (written against duration ×
// rate) and the processor time each spent per written picture. The reference
// gets the settings the recorder's writer gives x264 (no B-pictures, no
// look-ahead, a key picture each second), and the two take turns. A short
// recording first sets up what our process sets up once. Last, the resident
// size after the first and the tenth of ten short recordings.
//
// Run under Xvfb: xvfb-run -a -s "-screen 0 1920x1080x24" bench_recorder [presets…]
// The process pins itself to two CPUs (ORLUNE_BENCH_ALL_CPUS=1 keeps every
// CPU); the animating child is started before, so it does not share them.
#include "../camera/movie/two_cpus.h"
#include "screen/recording_geometry.h"
#include "platform/session/screen_capture_loader.h"
#include "screen/screen_recorder.h"
#include "screen/screen_stream_loader.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <memory>

#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <optional>

extern char** environ;

namespace {

constexpr int kSeconds = 10;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// A full-screen window that changes everywhere every 1/60 s.
class Animation final : public QWidget {
public:
    Animation() {
        setWindowFlags(Qt::FramelessWindowHint);
        setGeometry(0, 0, kWidth, kHeight);
        timer_.start();
        auto* tick = new QTimer(this);
        connect(tick, &QTimer::timeout, this, [this] { update(); });
        tick->start(16);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const double t = timer_.elapsed() / 1000.0;
        painter.fillRect(rect(), QColor::fromHsvF(std::fmod(t * 0.1, 1.0), 0.4, 0.6));
        for (int i = 0; i < 24; ++i) {
            const double x = (0.5 + 0.45 * std::sin(t * (0.7 + i * 0.13) + i)) * kWidth;
            const double y = (0.5 + 0.45 * std::cos(t * (0.9 + i * 0.11) + 2 * i)) * kHeight;
            painter.setBrush(QColor::fromHsv((i * 37) % 360, 200, 230));
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(QPointF(x, y), 60 + i * 4, 60 + i * 4);
        }
        painter.setPen(Qt::white);
        painter.setFont(QFont(QStringLiteral("Sans"), 48));
        painter.drawText(rect(), Qt::AlignCenter, QString::number(t, 'f', 2));
    }

private:
    QElapsedTimer timer_;
};

double cpuSeconds(const rusage& usage) {
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double selfCpu() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return cpuSeconds(usage);
}

struct Probe {
    int frames = 0;
    int distinct = 0;  // pictures that show something the one before did not
    double seconds = 0;
};

// The pictures left once those that repeat the one before are taken out
// (ffmpeg's mpdecimate). A grab that came late and was made up for at once
// shows nearly what the one before it showed: it counts as written, but a
// moment of the animation is still missing. This counts what the eye gets.
int distinctPictures(const QString& path) {
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"),
                                            QStringLiteral("-i"), path, QStringLiteral("-vf"),
                                            QStringLiteral("mpdecimate"), QStringLiteral("-fps_mode"),
                                            QStringLiteral("passthrough"), QStringLiteral("-f"),
                                            QStringLiteral("framecrc"), QStringLiteral("-")});
    if (!ffmpeg.waitForFinished(300000) || ffmpeg.exitCode() != 0) return 0;
    int pictures = 0;
    for (const QByteArray& line : ffmpeg.readAllStandardOutput().split('\n')) {
        if (!line.isEmpty() && !line.startsWith('#')) ++pictures;
    }
    return pictures;
}

std::optional<Probe> probe(const QString& path) {
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                   QStringLiteral("-select_streams"), QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                   QStringLiteral("stream=nb_read_frames,duration"), QStringLiteral("-of"),
                   QStringLiteral("default=noprint_wrappers=1"), path});
    if (!ffprobe.waitForFinished(120000)) return std::nullopt;
    Probe result;
    for (const QByteArray& line : ffprobe.readAllStandardOutput().split('\n')) {
        if (line.startsWith("nb_read_frames=")) result.frames = line.mid(15).toInt();
        if (line.startsWith("duration=")) result.seconds = line.mid(9).toDouble();
    }
    result.distinct = distinctPictures(path);
    return result;
}

struct Figures {
    double cpu = 0;
    Probe probe;
    // Against the nominal count, rate × the seconds asked for: a movie that
    // lost its last pictures is also shorter, and would hide them.
    double dropped(int fps) const {
        const double expected = static_cast<double>(kSeconds) * fps;
        return expected > 0 ? std::max(0.0, 1.0 - probe.frames / expected) : 1.0;
    }
    double lostToTheEye(int fps) const {
        const double expected = static_cast<double>(kSeconds) * fps;
        return expected > 0 ? std::max(0.0, 1.0 - probe.distinct / expected) : 1.0;
    }
    double cpuPerFrame() const { return probe.frames > 0 ? cpu / probe.frames : 0; }
};

void waitFor(std::chrono::milliseconds time) {
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec();
}

// The future's result, waited for in the event loop without spinning: the
// processor time of this process is the figure, and a loop that polled would
// add its own to it while a start or a stop runs.
template <typename T>
T await(const QFuture<T>& future) {
    if (!future.isFinished()) {
        QEventLoop loop;
        QFutureWatcher<T> watcher;
        QObject::connect(&watcher, &QFutureWatcher<T>::finished, &loop, &QEventLoop::quit);
        watcher.setFuture(future);
        if (!future.isFinished()) loop.exec();
    }
    return future.result();
}

std::optional<Figures> recordOurs(int fps, const QString& preset, const QString& folder,
                                  std::chrono::seconds length = std::chrono::seconds(kSeconds)) {
    ScreenRecorder::Hooks hooks;
    hooks.frameRate = fps;
    hooks.encoderPreset = preset;
    const std::unique_ptr<ScreenCaptureService> capture = loadScreenCapture();
    ScreenRecorder recorder(*capture, loadScreenStreamSource(SessionFacts::current()), std::move(hooks));
    recorder.recordingDirectory = folder;
    recorder.setIncludesAudio(false);
    recorder.setShowsCursor(false);
    const double before = selfCpu();
    // The start reports back through the event loop.
    if (const auto started = await(recorder.start()); !started) {
        std::fprintf(stderr, "start failed: %s\n", qPrintable(started.error().errorDescription()));
        return std::nullopt;
    }
    waitFor(length);
    const auto stopped = await(recorder.stop());
    Figures figures;
    figures.cpu = selfCpu() - before;
    if (!stopped) {
        std::fprintf(stderr, "stop failed: %s\n", qPrintable(stopped.error().errorDescription()));
        return std::nullopt;
    }
    const auto probed = probe(stopped->movie.url);
    if (!probed) return std::nullopt;
    figures.probe = *probed;
    return figures;
}

std::optional<Figures> recordReference(int fps, const QString& preset, std::int64_t bitRate, const QString& folder) {
    const QString output = QDir(folder).filePath(QStringLiteral("reference-%1-%2.mov").arg(fps).arg(preset));
    const QByteArray display = qgetenv("DISPLAY");
    const QList<QByteArray> arguments = {
        "ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "x11grab", "-draw_mouse", "0", "-framerate",
        QByteArray::number(fps), "-video_size", "1920x1080", "-i", display + "+0,0", "-t",
        QByteArray::number(kSeconds), "-c:v", "libx264", "-preset", preset.toUtf8(), "-profile:v", "high",
        "-b:v", QByteArray::number(bitRate), "-pix_fmt", "yuv420p", "-g", QByteArray::number(2 * fps),
        // What the recorder's writer asks of x264: no B-pictures, no
        // look-ahead, a key picture each second.
        "-bf", "0", "-rc-lookahead", "0", "-x264-params", "sync-lookahead=0", "-force_key_frames",
        "expr:gte(t,n_forced*1)",
        // Only the pictures grabbed: the default constant-rate output would
        // fill every late grab with copies and hide the pictures it lost.
        "-fps_mode", "passthrough",
        QFile::encodeName(output)};
    std::vector<char*> argv;
    for (const QByteArray& argument : arguments) argv.push_back(const_cast<char*>(argument.constData()));
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0) return std::nullopt;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    Figures figures;
    figures.cpu = cpuSeconds(usage);
    const auto probed = probe(output);
    if (!probed) return std::nullopt;
    figures.probe = *probed;
    return figures;
}

// Resident size of this process in MiB (VmRSS of /proc/self/status).
double residentMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

double loadAverage() {
    double loads[1] = {0};
    return getloadavg(loads, 1) == 1 ? loads[0] : -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && QByteArray(argv[1]) == "--animate") {
        QApplication app(argc, argv);
        Animation animation;
        animation.show();
        return app.exec();
    }

    // The animation first, on every CPU; then this process keeps to two.
    pid_t animator = 0;
    char animate[] = "--animate";
    char* animatorArgv[] = {argv[0], animate, nullptr};
    if (posix_spawn(&animator, "/proc/self/exe", nullptr, nullptr, animatorArgv, environ) != 0) {
        std::fprintf(stderr, "could not start the animation\n");
        return 1;
    }
    pinToTwoCpus();
    QApplication app(argc, argv);
    QStringList presets;
    for (int i = 1; i < argc; ++i) presets.append(QString::fromLocal8Bit(argv[i]));
    if (presets.isEmpty()) presets.append(QString::fromLatin1(ScreenRecorder::kEncoderPreset));

    QTemporaryDir folder;
    waitFor(std::chrono::seconds(2));  // the animation is on screen
    // What a process sets up once for its first recording (GStreamer and its
    // registry, the encoder's libraries) is left out of the figures, as an
    // application that has recorded before has it; ffmpeg's start counts, in
    // every run of its own.
    if (!recordOurs(30, presets.front(), folder.path(), std::chrono::seconds(1))) {
        std::fprintf(stderr, "the first recording failed\n");
        return 1;
    }
    const auto size = RecordingGeometry::movieSize(QSizeF(kWidth, kHeight), 1);
    std::printf("screen %dx%d, movie %dx%d at %lld b/s, %d s each, load %.1f before\n", kWidth, kHeight,
                size.pixels.width(), size.pixels.height(), static_cast<long long>(size.bitRate), kSeconds,
                loadAverage());
    // "unseen": moments of the animation missing from the movie, written
    // pictures that only repeat the one before them aside.
    std::printf("%-10s %4s | %-36s | %-36s | %s\n", "preset", "fps", "recorder: frames dropped unseen cpu/f",
                "ffmpeg:   frames dropped unseen cpu/f", "cpu ratio, load");
    int failures = 0;
    for (const QString& preset : presets) {
        for (const int fps : {30, 60}) {
            // Taking turns: the reference first at 30, ours first at 60.
            std::optional<Figures> ours, reference;
            if (fps == 30) {
                reference = recordReference(fps, preset, size.bitRate, folder.path());
                ours = recordOurs(fps, preset, folder.path());
            } else {
                ours = recordOurs(fps, preset, folder.path());
                reference = recordReference(fps, preset, size.bitRate, folder.path());
            }
            if (!ours || !reference) {
                std::printf("%-10s %4d | failed\n", qPrintable(preset), fps);
                ++failures;
                continue;
            }
            const double ratio = reference->cpuPerFrame() > 0 ? ours->cpuPerFrame() / reference->cpuPerFrame() : 0;
            // Targets: no more pictures lost than ffmpeg lost in the same round,
            // and no more processor time per written picture.
            const bool droppedOk = ours->probe.frames >= reference->probe.frames;
            const bool cpuOk = ratio <= 1.0;
            std::printf("%-10s %4d | %6d %6.1f%% %6.1f%% %7.2f ms | %6d %6.1f%% %6.1f%% %7.2f ms | %.2f%s%s, %.1f\n",
                        qPrintable(preset), fps, ours->probe.frames, 100 * ours->dropped(fps),
                        100 * ours->lostToTheEye(fps), 1000 * ours->cpuPerFrame(), reference->probe.frames,
                        100 * reference->dropped(fps), 100 * reference->lostToTheEye(fps),
                        1000 * reference->cpuPerFrame(), ratio, droppedOk ? "" : " (drops over target)",
                        cpuOk ? "" : " (cpu over target)", loadAverage());
            std::fflush(stdout);
        }
    }
    // Memory over ten short recordings at 60 pictures a second: what one
    // recording leaves behind shows as growth between the first and the tenth.
    constexpr int kMemoryRecordings = 10;
    constexpr double kMostGrowthMiB = 20;
    double afterFirst = 0;
    for (int index = 1; index <= kMemoryRecordings; ++index) {
        if (!recordOurs(60, presets.front(), folder.path(), std::chrono::seconds(3))) {
            ++failures;
            break;
        }
        if (index == 1) afterFirst = residentMiB();
    }
    const double afterTenth = residentMiB();
    std::printf("resident after 1 recording %.1f MiB, after %d %.1f MiB: %+.1f MiB (target %.0f)%s, load %.1f\n",
                afterFirst, kMemoryRecordings, afterTenth, afterTenth - afterFirst, kMostGrowthMiB,
                afterTenth - afterFirst <= kMostGrowthMiB ? "" : " (over target)", loadAverage());
    kill(animator, SIGTERM);
    waitpid(animator, nullptr, 0);
    return failures == 0 ? 0 : 1;
}
