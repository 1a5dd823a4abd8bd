#include "support/wayland/wayland_recording_fixture.h"

#include "support/spin_until.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>

namespace {

using namespace std::chrono_literals;

const QString kStandInName = QStringLiteral("org.freedesktop.impl.portal.desktop.orlunetest");
const QString kNodeName = QStringLiteral("orlune-test-screen");

}  // namespace

void WaylandRecordingFixture::SetUp() {
    if (!control_.isValid()) GTEST_SKIP() << "no folder for the stand-in";
    // A mode the test wrote before SetUp is kept. The size below is overwritten each time, so
    // another size has to be set after SetUp, as produce does.
    if (!QFile::exists(control_.filePath(QStringLiteral("mode")))) setControl(QStringLiteral("mode"), "share");
    setControl(QStringLiteral("size"), QStringLiteral("%1x%2").arg(kScreen.width()).arg(kScreen.height()).toUtf8());
    QImage background(kScreen, QImage::Format_RGB32);
    background.fill(QColor(60, 70, 80));
    startDesktop(background, DesktopPortals::StandIn{QStringLiteral(ORLUNE_SCREEN_CAST_STAND_IN),
                                                     {kStandInName, control_.path()},
                                                     kStandInName,
                                                     {QStringLiteral("org.freedesktop.impl.portal.ScreenCast")}});
    if (desktopMissing()) return;
    home_ = qEnvironmentVariable("HOME");
}

void WaylandRecordingFixture::TearDown() {
    // The app goes first, while its video source is still running; the producer is ended after it.
    app_.reset();
    // producer_ is null when the test was skipped or never called produce.
    if (!producer_ || producer_->state() == QProcess::NotRunning) return;
    producer_->terminate();
    if (!producer_->waitForFinished(10000)) {
        producer_->kill();
        producer_->waitForFinished(5000);
    }
}

void WaylandRecordingFixture::setControl(const QString& name, const QByteArray& contents) {
    QFile file(control_.filePath(name));
    // A fatal assertion returns from this helper only: the failure is recorded, but the caller
    // carries on with its next statement.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(contents);
}

QStringList WaylandRecordingFixture::standInCalls() const {
    QFile file(control_.filePath(QStringLiteral("calls")));
    // No log yet gives an empty list, the same answer as a log without calls.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

std::optional<uint> WaylandRecordingFixture::producedNode() const {
    QProcess dump;
    // pw-dump must get the portals' environment, as the producer does, so that both talk to the
    // same PipeWire.
    dump.setProcessEnvironment(portals_->environment());
    dump.start(QStringLiteral("pw-dump"), {});
    // A failed dump and a dump without the node both give nullopt, so the wait for a new node
    // simply asks again.
    if (!dump.waitForFinished(10000) || dump.exitCode() != 0) return std::nullopt;
    for (const QJsonValue& object : QJsonDocument::fromJson(dump.readAllStandardOutput()).array()) {
        const QJsonObject props =
            object.toObject().value(QStringLiteral("info")).toObject().value(QStringLiteral("props")).toObject();
        // Objects without info or props turn into empty JSON objects on the way here, and their
        // empty name does not match.
        if (props.value(QStringLiteral("node.name")).toString() == kNodeName)
            return uint(object.toObject().value(QStringLiteral("id")).toInteger());
    }
    return std::nullopt;
}

void WaylandRecordingFixture::produce(QSize size, const QStringList& sourceOptions, const QStringList& beforeSink) {
    if (producer_) {
        producer_->terminate();
        producer_->waitForFinished(10000);
        ASSERT_TRUE(spinUntil([&] { return !producedNode(); }, 10s)) << "the last producer's node stayed";
    }
    setControl(QStringLiteral("size"), QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toUtf8());
    producer_ = std::make_unique<QProcess>();
    producer_->setProcessEnvironment(portals_->environment());
    producer_->setProcessChannelMode(QProcess::MergedChannels);
    QStringList pipeline{QStringLiteral("videotestsrc"), QStringLiteral("is-live=true"), QStringLiteral("pattern=smpte")};
    // `beforeSink` brings its own leading "!" because it follows the format directly. An empty
    // list gives "format ! pipewiresink", and {"!", "videoconvert"} gives "format ! videoconvert !
    // pipewiresink".
    pipeline << sourceOptions << QStringLiteral("!")
             << QStringLiteral("video/x-raw,format=BGRx,width=%1,height=%2,framerate=30/1")
                    .arg(size.width())
                    .arg(size.height())
             << beforeSink << QStringLiteral("!") << QStringLiteral("pipewiresink") << QStringLiteral("mode=provide")
             << QStringLiteral("stream-properties=props,media.class=Video/Source,node.name=%1").arg(kNodeName);
    producer_->start(QStringLiteral("gst-launch-1.0"), pipeline);
    ASSERT_TRUE(producer_->waitForStarted(10000));
    std::optional<uint> node;
    // The condition stores what it finds, so the id written below is the very one that ended the
    // wait.
    ASSERT_TRUE(spinUntil([&] { return (node = producedNode()).has_value(); }, 20s))
        << "no PipeWire node: " << producer_->readAll().toStdString();
    setControl(QStringLiteral("node"), QByteArray::number(*node));
}

QString WaylandRecordingFixture::recordFor(double seconds, const QStringList& before) {
    QStringList parts;
    const bool writing = spinUntil(
        [&] {
            parts = filesIn(home_, {QStringLiteral(".orlune-screen-*.part")});
            // The file's existence is not enough: the time counted below starts once the first
            // bytes are on disk.
            return !parts.isEmpty() && QFileInfo(parts.front()).size() > 0;
        },
        60s);
    if (!writing) {
        ADD_FAILURE() << "no recording was written: " << notifications_.notices().join(QLatin1Char('\n')).toStdString()
                      << output().toStdString();
        return {};
    }
    QElapsedTimer running;
    running.start();
    // The recording's length is the point of the wait, not a guess at when something is ready.
    spinUntil([&] { return running.elapsed() >= qint64(seconds * 1000); }, 30s);
    if (launchLater(QStringLiteral("orlune://record-screen")) != 0) {
        ADD_FAILURE() << "the stop command failed";
        return {};
    }
    QStringList saved;
    const bool done = spinUntil(
        [&] {
            saved = moviesIn(home_);
            for (const QString& old : before) saved.removeAll(old);
            // Done means both that a movie not in `before` has appeared and that no part file is
            // left, so a movie still being written is not returned.
            return !saved.isEmpty() && filesIn(home_, {QStringLiteral(".orlune-screen-*.part")}).isEmpty();
        },
        60s);
    // Two or more new movies fail here as well, since there would be no telling which one belongs
    // to this recording.
    if (!done || saved.size() != 1) {
        ADD_FAILURE() << "no movie was saved: " << output().toStdString();
        return {};
    }
    return saved.front();
}

QStringList WaylandRecordingFixture::filesIn(const QString& folder, const QStringList& patterns) {
    QStringList found;
    // QDir::Hidden is what lets the dot-named part files be found; it also leads into hidden
    // folders, which moviesIn filters out. The order is whatever the file system gives.
    QDirIterator files(folder, patterns, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) found.append(files.next());
    return found;
}

QStringList WaylandRecordingFixture::moviesIn(const QString& folder) {
    QStringList movies;
    for (const QString& file : filesIn(folder, {QStringLiteral("*.mov"), QStringLiteral("*.mp4")})) {
        // Only the path below `folder` is checked, so a dot in the folder's own path does no harm.
        // With folder "/tmp/.h", "/tmp/.h/Videos/a.mp4" stays and "/tmp/.h/.cache/a.mp4" is
        // dropped.
        if (!file.mid(folder.size()).contains(QStringLiteral("/."))) movies.append(file);
    }
    return movies;
}

std::optional<WaylandRecordingFixture::Probed> WaylandRecordingFixture::ffprobe(const QString& movie) {
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("v:0"),
                 QStringLiteral("-show_entries"), QStringLiteral("stream=codec_name,width,height:format=duration"),
                 QStringLiteral("-of"), QStringLiteral("json"), movie});
    if (!probe.waitForFinished(30000) || probe.exitCode() != 0) return std::nullopt;
    const QJsonObject said = QJsonDocument::fromJson(probe.readAllStandardOutput()).object();
    const QJsonObject stream = said.value(QStringLiteral("streams")).toArray().first().toObject();
    // ffprobe writes the duration as a JSON string but width and height as numbers, hence the
    // different conversions. With no video stream the codec is empty and the size 0 x 0, not
    // nullopt.
    return Probed{stream.value(QStringLiteral("codec_name")).toString(),
                  QSize(stream.value(QStringLiteral("width")).toInt(), stream.value(QStringLiteral("height")).toInt()),
                  said.value(QStringLiteral("format")).toObject().value(QStringLiteral("duration")).toString().toDouble()};
}
