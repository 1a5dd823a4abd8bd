// A recording through the desktop portal read from a real PipeWire stream:
// a private PipeWire daemon, a test pattern published on it as a video
// source, a fake ScreenCast portal sharing that node, and the recorder's own
// GStreamer pipeline (pipewiresrc) and encoder. Without a session manager
// nothing links streams on the private PipeWire, so the test links its
// source to the recorder's input with pw-link, as WirePlumber would.
#include "screen/portal_screen_stream_source.h"
#include "screen/screen_recorder.h"
#include "support/await_future.h"
#include "support/fakes/fake_screen_capture_service.h"
#include "support/media/movie_probe.h"
#include "support/portal/fake_portal.h"
#include "support/private_session_bus.h"
#include "support/spin_until.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Runs one recording from end to end: a PipeWire daemon and a GStreamer test feed run as child
// processes, the fake portal hands the feed's node to the recorder, and the finished movie is
// probed. The order matters: the session bus comes first, then the daemon, then the feed, because
// the portal's script needs the feed's node id. The recorder's start is left pending while the
// test links the two streams, and only then awaited. Killing the feed afterwards has to end the
// recording and keep the movie. This name ties the steps together, since the node lookup and the
// link both find the feed by it.
constexpr char kFeedName[] = "orlune-test-feed";

// A PipeWire daemon of the test's own, in a runtime folder of its own, and
// a test pattern it publishes as a video source.
class PrivatePipeWire {
public:
    // Each step returns early on failure and leaves node_ at 0, so a caller has one value to check
    // instead of a constructor that throws.
    PrivatePipeWire(const QString& busAddress, QSize size) {
        // The XDG base directory specification wants a runtime folder that only its owner can
        // enter.
        QFile::setPermissions(runtime_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment_.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
        environment_.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
        daemon_.setProcessEnvironment(environment_);
        daemon_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        daemon_.start(QStringLiteral("pipewire"), {});
        // A started process is not yet a listening one. The socket file is the sign that clients
        // can connect, so the feed waits for it.
        if (!daemon_.waitForStarted(30000) || !spinUntil([&] { return QFile::exists(socket()); }, 30s)) return;
        feed_.setProcessEnvironment(environment_);
        // With mode=provide the sink offers its pictures as a source that others link to, rather
        // than playing into an existing node. The feed is live at 30 pictures a second, so
        // recording time and picture count can be compared with the clock.
        feed_.start(QStringLiteral("gst-launch-1.0"),
                    {QStringLiteral("-q"), QStringLiteral("videotestsrc"), QStringLiteral("is-live=true"),
                     QStringLiteral("pattern=solid-color"), QStringLiteral("foreground-color=0xff20c040"),
                     QStringLiteral("!"),
                     QStringLiteral("video/x-raw,format=BGRx,width=%1,height=%2,framerate=30/1")
                         .arg(size.width())
                         .arg(size.height()),
                     QStringLiteral("!"), QStringLiteral("pipewiresink"), QStringLiteral("mode=provide"),
                     QStringLiteral("stream-properties=p,media.class=Video/Source,node.name=%1")
                         .arg(QString::fromLatin1(kFeedName))});
        if (!feed_.waitForStarted(30000)) return;
        // The condition stores the id as it polls, so node_ holds the feed's id on success and
        // stays 0 if the 30 seconds run out.
        spinUntil([&] { return (node_ = feedNode()) != 0; }, 30s);
    }

    ~PrivatePipeWire() {
        // The feed goes before the daemon it is connected to. Each process gets five seconds to
        // end politely before it is killed; for a feed already ended by endFeed() these calls do
        // nothing.
        for (QProcess* process : {&feed_, &daemon_}) {
            process->terminate();
            if (!process->waitForFinished(5000)) process->kill();
            process->waitForFinished(5000);
        }
    }

    // The node of the test pattern; 0 when it was not published.
    uint node() const { return node_; }
    QString socket() const { return QDir(runtime_.path()).filePath(QStringLiteral("pipewire-0")); }

    // Links the test pattern to the first input port there is, once one exists.
    bool linkToReader() {
        QString input;
        const bool found = spinUntil(
            [&] {
                const QStringList inputs = run(QStringLiteral("pw-link"), {QStringLiteral("-i")}).split(QLatin1Char('\n'));
                for (const QString& port : inputs) {
                    // Ports are written as node:port, so a line without a colon, such as the empty
                    // one after the last newline, is passed over.
                    if (port.contains(QLatin1Char(':'))) input = port.trimmed();
                }
                return !input.isEmpty();
            },
            15s);
        // Without an input port there is nothing to link to, which means the recorder opened no
        // stream within the 15 seconds.
        if (!found) return false;
        QProcess link;
        link.setProcessEnvironment(environment_);
        link.start(QStringLiteral("pw-link"), {QStringLiteral("%1:out_0").arg(QString::fromLatin1(kFeedName)), input});
        // pw-link reports a refused link through its exit code. A tool that cannot start or hangs
        // makes waitForFinished() false, so that counts as a failure too.
        return link.waitForFinished(5000) && link.exitCode() == 0;
    }

    // The test pattern goes away, as a shared monitor's node does when the desktop ends the sharing.
    void endFeed() {
        // A kill gives the pipeline no chance to wind down; the node disappears because its
        // client's connection to the daemon is gone.
        feed_.kill();
        feed_.waitForFinished(5000);
    }

private:
    // Runs a tool against the private daemon. One that fails to start or takes over five seconds
    // gives empty or partial text instead of an error, which suits callers that poll and ask
    // again.
    QString run(const QString& program, const QStringList& arguments) const {
        QProcess process;
        process.setProcessEnvironment(environment_);
        process.start(program, arguments);
        process.waitForFinished(5000);
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    uint feedNode() const {
        // pw-cli lists "id <n>, type PipeWire:Interface:Node/3" with the node's properties beneath.
        const QString listing = run(QStringLiteral("pw-cli"), {QStringLiteral("ls"), QStringLiteral("Node")});
        // Group 1 is the id and group 2 the indented lines after it. With "id 42, type
        // PipeWire:Interface:Node/3" followed by a line holding the feed's node.name, the function
        // returns 42.
        static const QRegularExpression entry(QStringLiteral("id (\\d+), type PipeWire:Interface:Node[^\\n]*\\n((?:\\s+[^\\n]*\\n)*)"));
        for (auto match = entry.globalMatch(listing); match.hasNext();) {
            const auto found = match.next();
            if (found.captured(2).contains(QStringLiteral("node.name = \"%1\"").arg(QString::fromLatin1(kFeedName))))
                return found.captured(1).toUInt();
        }
        return 0;
    }

    // Declared before the processes, so the folder with the daemon's socket is removed only after
    // they are destroyed.
    QTemporaryDir runtime_;
    // Starts as a copy of the system's environment so that PATH still finds the tools. The two
    // variables set in the constructor point every child process at the private daemon and bus.
    QProcessEnvironment environment_ = QProcessEnvironment::systemEnvironment();
    QProcess daemon_;
    QProcess feed_;
    uint node_ = 0;
};

// gst-inspect-1.0 exits with an error for an element it does not know, so a clean exit with code 0
// means the plugin is installed.
bool hasPipeWireReader() {
    QProcess inspect;
    inspect.start(QStringLiteral("gst-inspect-1.0"), {QStringLiteral("pipewiresrc")});
    return inspect.waitForFinished(10000) && inspect.exitStatus() == QProcess::NormalExit && inspect.exitCode() == 0;
}

TEST(PipeWireRecordingTest, TheSharedStreamIsRecordedAtItsSizeAndItsNodeGoingAwayKeepsTheMovie) {
    // Missing tools skip the test rather than fail it, and are looked for before any process is
    // started.
    for (const char* program : {"pipewire", "pw-link", "pw-cli", "gst-launch-1.0", "gst-inspect-1.0"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty())
            GTEST_SKIP() << program << " is not installed (Debian: pipewire-bin, gstreamer1.0-tools)";
    }
    if (!hasPipeWireReader()) GTEST_SKIP() << "GStreamer has no pipewiresrc (Debian: gstreamer1.0-pipewire)";
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning());
    const QSize size(640, 360);
    PrivatePipeWire pipeWire(bus.address(), size);
    ASSERT_NE(pipeWire.node(), 0u) << "the test pattern was not published on the private PipeWire";

    FakePortal::Script script;
    script.castNode = pipeWire.node();
    script.castSize = size;
    script.pipeWireSocket = pipeWire.socket();
    FakePortal portal(bus.address(), script);
    ASSERT_TRUE(portal.registered());

    QTemporaryDir folder;
    QTemporaryDir state;
    PortalScreenStreamSource::Options options;
    options.bus = bus.connect(QStringLiteral("pipewire-recorder"));
    options.tokenFile = state.filePath(QStringLiteral("screen-cast-token"));
    auto capture = std::make_shared<FakeScreenCaptureService>();
    capture->monitors = {{1, QStringLiteral("shared"), QRect(QPoint(0, 0), size), true}};
    ScreenRecorder::Hooks hooks;
    hooks.pointer = [] { return std::optional<QPoint>(); };
    hooks.isWaylandSession = [] { return false; };
    // The same rate as the feed's 30/1.
    hooks.frameRate = 30;
    ScreenRecorder recorder(*capture, std::make_unique<PortalScreenStreamSource>(std::move(options)), std::move(hooks));
    recorder.recordingDirectory = folder.path();
    recorder.setIncludesAudio(false);
    recorder.setTarget(ScreenRecorder::Target::display);

    // Not awaited yet: the recorder's input port appears only once its start has opened the
    // stream, and this thread has to make the link meanwhile.
    auto started = recorder.start();
    ASSERT_TRUE(pipeWire.linkToReader()) << "the recorder's stream never asked for pictures";
    const auto running = awaitFuture(started, 30s);
    ASSERT_TRUE(running.has_value()) << qPrintable(running.error().errorDescription());
    ASSERT_TRUE(spinUntil([&] { return recorder.elapsed() >= 1.5; }, 20s));

    // The spy is in place before the feed ends, so the signal cannot be missed. The elapsed time
    // is also read before, as the length the movie is compared with.
    QSignalSpy stopped(&recorder, &ScreenRecorder::stoppedByItself);
    const double recorded = recorder.elapsed();
    pipeWire.endFeed();
    ASSERT_TRUE(spinUntil([&] { return stopped.count() == 1; }, 20s)) << "the stream's end went unnoticed";
    const auto movie = stopped.at(0).at(1).value<std::optional<CapturedAsset>>();
    ASSERT_TRUE(movie.has_value()) << "what was written is kept";
    const auto probe = MovieProbe::read(movie->url);
    ASSERT_TRUE(probe.has_value());
    EXPECT_EQ(probe->width, size.width());
    EXPECT_EQ(probe->height, size.height());
    EXPECT_EQ(stopped.at(0).at(0).toString(), QStringLiteral("The shared screen's stream ended."));
    EXPECT_NEAR(probe->videoSeconds, recorded, 0.7);
    // At least 1.5 seconds at 30 pictures a second is about 45, so more than 10 leaves room for a
    // slow machine while still ruling out a movie of a few stray pictures.
    EXPECT_GT(probe->videoPackets, 10);
}

}  // namespace
