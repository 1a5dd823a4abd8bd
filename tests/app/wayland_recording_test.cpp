// Recordings in a headless Wayland desktop, end to end: sway, the real
// desktop portal frontend on a bus of the test's own, -wlr for screenshots,
// and a screen-cast backend of the test's own (orlune_screen_cast_stand_in)
// sharing a PipeWire node that GStreamer's test source feeds on a private
// PipeWire. The application is driven by its URL commands, as a desktop key
// binding would, and by a virtual pointer; what it writes is read back with
// ffprobe and ffmpeg, and what it tells the user with a notification
// service of the test's own. Skipped, saying why, where that desktop cannot
// start.
#include "screen/region_picking.h"
#include "screen/region_selection_model.h"
#include "support/spin_until.h"
#include "support/wayland/wayland_app_fixture.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>

namespace {

using namespace std::chrono_literals;

const QSize kScreen(1920, 1080);
const QString kStandInName = QStringLiteral("org.freedesktop.impl.portal.desktop.orlunetest");
const QString kNodeName = QStringLiteral("orlune-test-screen");

// The files under `folder` whose names match `patterns`, hidden ones too.
QStringList filesIn(const QString& folder, const QStringList& patterns) {
    QStringList found;
    QDirIterator files(folder, patterns, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) found.append(files.next());
    return found;
}

// The finished movies under `folder`: not a hidden part, not in a hidden folder.
QStringList moviesIn(const QString& folder) {
    QStringList movies;
    for (const QString& file : filesIn(folder, {QStringLiteral("*.mov"), QStringLiteral("*.mp4")})) {
        if (!file.mid(folder.size()).contains(QStringLiteral("/."))) movies.append(file);
    }
    return movies;
}

// What ffprobe says of a movie's first video track.
struct Probed {
    QString codec;
    QSize size;
    double seconds = 0;
};

std::optional<Probed> ffprobe(const QString& movie) {
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("v:0"),
                 QStringLiteral("-show_entries"), QStringLiteral("stream=codec_name,width,height:format=duration"),
                 QStringLiteral("-of"), QStringLiteral("json"), movie});
    if (!probe.waitForFinished(30000) || probe.exitCode() != 0) return std::nullopt;
    const QJsonObject said = QJsonDocument::fromJson(probe.readAllStandardOutput()).object();
    const QJsonObject stream = said.value(QStringLiteral("streams")).toArray().first().toObject();
    return Probed{stream.value(QStringLiteral("codec_name")).toString(),
                  QSize(stream.value(QStringLiteral("width")).toInt(), stream.value(QStringLiteral("height")).toInt()),
                  said.value(QStringLiteral("format")).toObject().value(QStringLiteral("duration")).toString().toDouble()};
}

// The picture at `seconds` into a movie, decoded by ffmpeg.
QImage frameOf(const QString& movie, double seconds, const QString& folder) {
    const QString png = QDir(folder).filePath(QStringLiteral("frame.png"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                            QStringLiteral("-ss"), QString::number(seconds), QStringLiteral("-i"),
                                            movie, QStringLiteral("-frames:v"), QStringLiteral("1"), png});
    if (!ffmpeg.waitForFinished(30000) || ffmpeg.exitCode() != 0) return {};
    return QImage(png);
}

bool near(const QColor& seen, const QColor& wanted, int tolerance = 24) {
    return std::abs(seen.red() - wanted.red()) <= tolerance && std::abs(seen.green() - wanted.green()) <= tolerance &&
           std::abs(seen.blue() - wanted.blue()) <= tolerance;
}

class WaylandRecordingTest : public WaylandAppFixture {
protected:
    void SetUp() override {
        if (!control_.isValid()) GTEST_SKIP() << "no folder for the stand-in";
        setControl(QStringLiteral("mode"), "share");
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

    void TearDown() override {
        app_.reset();
        if (!producer_ || producer_->state() == QProcess::NotRunning) return;
        producer_->terminate();
        if (!producer_->waitForFinished(10000)) {
            producer_->kill();
            producer_->waitForFinished(5000);
        }
    }

    void setControl(const QString& name, const QByteArray& contents) {
        QFile file(control_.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(contents);
    }

    QStringList standInCalls() const {
        QFile file(control_.filePath(QStringLiteral("calls")));
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // The id of the PipeWire node named kNodeName, once it exists.
    std::optional<uint> producedNode() const {
        QProcess dump;
        dump.setProcessEnvironment(portals_->environment());
        dump.start(QStringLiteral("pw-dump"), {});
        if (!dump.waitForFinished(10000) || dump.exitCode() != 0) return std::nullopt;
        for (const QJsonValue& object : QJsonDocument::fromJson(dump.readAllStandardOutput()).array()) {
            const QJsonObject props =
                object.toObject().value(QStringLiteral("info")).toObject().value(QStringLiteral("props")).toObject();
            if (props.value(QStringLiteral("node.name")).toString() == kNodeName)
                return uint(object.toObject().value(QStringLiteral("id")).toInteger());
        }
        return std::nullopt;
    }

    // A fresh producer of SMPTE bars on the node the stand-in shares: one
    // serves one recording.
    void produce() {
        if (producer_) {
            producer_->terminate();
            producer_->waitForFinished(10000);
            ASSERT_TRUE(spinUntil([&] { return !producedNode(); }, 10s)) << "the last producer's node stayed";
        }
        producer_ = std::make_unique<QProcess>();
        producer_->setProcessEnvironment(portals_->environment());
        producer_->setProcessChannelMode(QProcess::MergedChannels);
        producer_->start(
            QStringLiteral("gst-launch-1.0"),
            {QStringLiteral("videotestsrc"), QStringLiteral("is-live=true"), QStringLiteral("pattern=smpte"),
             QStringLiteral("!"),
             QStringLiteral("video/x-raw,format=BGRx,width=%1,height=%2,framerate=30/1")
                 .arg(kScreen.width())
                 .arg(kScreen.height()),
             QStringLiteral("!"), QStringLiteral("pipewiresink"), QStringLiteral("mode=provide"),
             QStringLiteral("stream-properties=props,media.class=Video/Source,node.name=%1").arg(kNodeName)});
        ASSERT_TRUE(producer_->waitForStarted(10000));
        std::optional<uint> node;
        ASSERT_TRUE(spinUntil([&] { return (node = producedNode()).has_value(); }, 20s))
            << "no PipeWire node: " << producer_->readAll().toStdString();
        setControl(QStringLiteral("node"), QByteArray::number(*node));
    }

    // Waits until a recording writes its movie, lets it run for `seconds`,
    // stops it by its command and returns the finished movie.
    QString recordFor(double seconds, const QStringList& before) {
        QStringList parts;
        const bool writing = spinUntil(
            [&] {
                parts = filesIn(home_, {QStringLiteral(".orlune-screen-*.part")});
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
                return !saved.isEmpty() && filesIn(home_, {QStringLiteral(".orlune-screen-*.part")}).isEmpty();
            },
            60s);
        if (!done || saved.size() != 1) {
            ADD_FAILURE() << "no movie was saved: " << output().toStdString();
            return {};
        }
        return saved.front();
    }

    QTemporaryDir control_;
    QTemporaryDir scratch_;
    QString home_;
    std::unique_ptr<QProcess> producer_;
};

TEST_F(WaylandRecordingTest, TheScreenIsRecordedAsAnH264MovieOfWhatTheDesktopShares) {
    produce();
    launchFirst();
    ASSERT_EQ(launchLater(QStringLiteral("orlune://record-screen")), 0);
    const QString movie = recordFor(3, {});
    ASSERT_FALSE(movie.isEmpty());
    const auto probed = ffprobe(movie);
    ASSERT_TRUE(probed.has_value()) << "ffprobe cannot read " << movie.toStdString();
    EXPECT_EQ(probed->codec, QStringLiteral("h264"));
    EXPECT_EQ(probed->size, kScreen);
    EXPECT_GE(probed->seconds, 2.0);

    // The seven bars of the SMPTE pattern (videotestsrc's are at full
    // strength), left to right, in its top part.
    const QImage frame = frameOf(movie, 1.0, scratch_.path());
    ASSERT_EQ(frame.size(), kScreen);
    const QColor bars[] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                           {255, 0, 255},   {255, 0, 0},   {0, 0, 255}};
    for (int bar = 0; bar < 7; ++bar) {
        const QColor seen = frame.pixelColor(kScreen.width() * (2 * bar + 1) / 14, kScreen.height() / 4);
        EXPECT_TRUE(near(seen, bars[bar])) << "bar " << bar << ": " << seen.name().toStdString();
    }
    const QStringList calls = standInCalls();
    EXPECT_TRUE(calls.contains(QStringLiteral("SelectSources types=1"))) << calls.join(QLatin1Char('|')).toStdString();
}

TEST_F(WaylandRecordingTest, ARegionDraggedOutIsRecordedAtItsSize) {
    produce();
    launchFirst();
    ASSERT_EQ(launchLater(QStringLiteral("orlune://record-region")), 0);
    ASSERT_TRUE(spinUntil([&] { return showsWindow(true); }, 30s))
        << "no full-screen region picker showed: " << output().toStdString();
    const QRect dragged(QPoint(600, 300), QSize(800, 500));
    pointer_->drag(dragged.topLeft(), dragged.topLeft() + QPoint(dragged.width(), dragged.height()), kScreen);
    // The picker holds the region until its Record button is pressed.
    const RegionSelectionModel model(QRectF(QPointF(0, 0), QSizeF(kScreen)),
                                     RegionPicking::Confirmation::explicitVerb(QStringLiteral("Record")));
    const QPoint record = model.barRects(QRectF(dragged)).start.center().toPoint();
    pointer_->moveTo(record, kScreen);
    pointer_->press();
    pointer_->release();

    const QString movie = recordFor(2, {});
    ASSERT_FALSE(movie.isEmpty());
    const auto probed = ffprobe(movie);
    ASSERT_TRUE(probed.has_value());
    EXPECT_EQ(probed->codec, QStringLiteral("h264"));
    EXPECT_EQ(probed->size, dragged.size());
}

// The desktop no longer takes the kept choice (its backend fails the
// request that carries it): the recording still starts, asked once more
// without it.
TEST_F(WaylandRecordingTest, AKeptChoiceTheDesktopRejectsStillRecordsOnTheSecondAsk) {
    produce();
    launchFirst();
    ASSERT_EQ(launchLater(QStringLiteral("orlune://record-screen")), 0);
    const QString first = recordFor(1, {});
    ASSERT_FALSE(first.isEmpty());

    setControl(QStringLiteral("mode"), "reject-token");
    produce();
    const qsizetype callsBefore = standInCalls().size();
    ASSERT_EQ(launchLater(QStringLiteral("orlune://record-screen")), 0);
    const QString second = recordFor(1, {first});
    ASSERT_FALSE(second.isEmpty()) << notifications_.notices().join(QLatin1Char('\n')).toStdString();
    const QStringList calls = standInCalls().mid(callsBefore);
    const QStringList selections = calls.filter(QStringLiteral("SelectSources"));
    ASSERT_EQ(selections.size(), 2) << calls.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(selections.at(0), QStringLiteral("SelectSources restore types=1"));
    EXPECT_EQ(selections.at(1), QStringLiteral("SelectSources types=1"));
    const auto probed = ffprobe(second);
    ASSERT_TRUE(probed.has_value());
    EXPECT_EQ(probed->size, kScreen);
}

// A backend that fails (response 2) is not said to have refused.
TEST_F(WaylandRecordingTest, ABackendThatFailsIsToldAsSuchAndNothingRecords) {
    setControl(QStringLiteral("mode"), "fail");
    produce();
    launchFirst();
    ASSERT_EQ(launchLater(QStringLiteral("orlune://record-screen")), 0);
    ASSERT_TRUE(spinUntil([&] { return !notifications_.notices().isEmpty(); }, 40s))
        << "the user was told nothing: " << output().toStdString();
    const QString told = notifications_.notices().join(QLatin1Char('\n'));
    EXPECT_TRUE(told.contains(QStringLiteral("The desktop could not do it"))) << told.toStdString();
    EXPECT_FALSE(told.contains(QStringLiteral("refused"))) << told.toStdString();
    EXPECT_TRUE(moviesIn(home_).isEmpty());
}

// -wlr answers 2 to an interactive screenshot: it has no window picker.
TEST_F(WaylandRecordingTest, AWindowScreenshotTheDesktopCannotPickIsTold) {
    launchFirst();
    ASSERT_EQ(launchLater(QStringLiteral("orlune://capture-window")), 0);
    ASSERT_TRUE(spinUntil([&] { return !notifications_.notices().isEmpty(); }, 40s))
        << "the user was told nothing: " << output().toStdString();
    const QString told = notifications_.notices().join(QLatin1Char('\n'));
    EXPECT_TRUE(told.contains(QStringLiteral("The screenshot was not taken"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("cannot let you pick a window"))) << told.toStdString();
    EXPECT_TRUE(filesIn(home_, {QStringLiteral("*.png")}).filter(QStringLiteral("Screenshot")).isEmpty());
}

}  // namespace
