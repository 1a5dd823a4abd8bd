// Recordings in a headless Wayland desktop, end to end (the fixture's
// desktop and its screen-cast stand-in). The application is driven by its
// URL commands, as a desktop key binding would, and by a virtual pointer;
// what it writes is read back with ffprobe and ffmpeg, and what it tells the
// user with a notification service of the test's own.
#include "screen/region_picking.h"
#include "screen/region_selection_model.h"
#include "support/spin_until.h"
#include "support/wayland/wayland_recording_fixture.h"

#include <QDir>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

namespace {

using namespace std::chrono_literals;

constexpr QSize kScreen = WaylandRecordingFixture::kScreen;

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

using WaylandRecordingTest = WaylandRecordingFixture;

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
