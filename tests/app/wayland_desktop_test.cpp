// The application in a headless Wayland desktop: sway, the desktop portal
// with its -wlr and -gtk backends and PipeWire, each started by the test on
// a bus of its own. A region screenshot asked for by URL, as a desktop key
// binding would, and dragged out with the pointer; a recording the desktop
// cannot share. Skipped, saying why, where that desktop cannot start.
#include "support/spin_until.h"
#include "support/wayland/wayland_app_fixture.h"

#include <QDirIterator>
#include <QImageReader>
#include <QPainter>

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;

// What the desktop shows: four quarters of known colours.
const QColor kTopLeft(200, 30, 40);
const QColor kTopRight(30, 160, 60);
const QColor kBottomLeft(40, 60, 190);
const QColor kBottomRight(230, 200, 20);

QImage quarters(QSize size) {
    QImage picture(size, QImage::Format_RGB32);
    QPainter painter(&picture);
    const int w = size.width() / 2;
    const int h = size.height() / 2;
    painter.fillRect(0, 0, w, h, kTopLeft);
    painter.fillRect(w, 0, size.width() - w, h, kTopRight);
    painter.fillRect(0, h, w, size.height() - h, kBottomLeft);
    painter.fillRect(w, h, size.width() - w, size.height() - h, kBottomRight);
    return picture;
}

// The pictures under `folder`, hidden folders (caches, thumbnails) left out.
QStringList picturesIn(const QString& folder) {
    QStringList found;
    QDirIterator files(folder, {QStringLiteral("*.png")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        if (!file.mid(folder.size()).contains(QStringLiteral("/."))) found.append(file);
    }
    return found;
}

class WaylandDesktopTest : public WaylandAppFixture {
protected:
    void SetUp() override { startDesktop(quarters(HeadlessSway::kOutputSize)); }
};

TEST_F(WaylandDesktopTest, ARegionDraggedAfterTheUrlCommandIsSavedAtItsSizeWithWhatTheScreenShows) {
    launchFirst();
    const QString home = qEnvironmentVariable("HOME");
    const QStringList before = picturesIn(home);
    // The window out of sight, the screen shows the known background again.
    ASSERT_FALSE(sway_->message({QStringLiteral("[pid=%1]").arg(app_->processId()), QStringLiteral("move"),
                                 QStringLiteral("scratchpad")})
                     .isEmpty());
    const QSize size = HeadlessSway::kOutputSize;
    ASSERT_TRUE(spinUntil(
        [&] {
            const QImage shown = sway_->picture();
            return !shown.isNull() && shown.pixelColor(size.width() / 4, size.height() / 4) == kTopLeft &&
                   shown.pixelColor(size.width() * 3 / 4, size.height() * 3 / 4) == kBottomRight;
        },
        10s))
        << "the window stayed on the screen";
    ASSERT_EQ(launchLater(QStringLiteral("orlune://capture-area")), 0);
    // A Wayland client cannot place its windows: the picker fills the screen.
    ASSERT_TRUE(spinUntil([&] { return showsWindow(true); }, 30s))
        << "no full-screen region picker showed: " << output().toStdString();

    // Across the middle of the screen, where the four colours meet.
    const QRect dragged(QPoint(500, 260), QSize(280, 200));
    pointer_->drag(dragged.topLeft(), dragged.topLeft() + QPoint(dragged.width(), dragged.height()),
                 HeadlessSway::kOutputSize);

    QStringList saved;
    ASSERT_TRUE(spinUntil(
        [&] {
            saved = picturesIn(home);
            for (const QString& file : before) saved.removeAll(file);
            return !saved.isEmpty();
        },
        30s))
        << "no screenshot was saved: " << output().toStdString();
    ASSERT_EQ(saved.size(), 1);
    QImageReader reader(saved.front());
    EXPECT_EQ(reader.format(), QByteArray("png"));
    const QImage shot = reader.read();
    ASSERT_FALSE(shot.isNull()) << qPrintable(reader.errorString());
    EXPECT_EQ(shot.size(), dragged.size());
    // Each quarter of the shot shows the colour of the screen's quarter
    // under it: not shifted, not scaled, and without the picker's dimming.
    const int inset = 10;
    EXPECT_EQ(shot.pixelColor(inset, inset).name(), kTopLeft.name());
    EXPECT_EQ(shot.pixelColor(shot.width() - inset, inset).name(), kTopRight.name());
    EXPECT_EQ(shot.pixelColor(inset, shot.height() - inset).name(), kBottomLeft.name());
    EXPECT_EQ(shot.pixelColor(shot.width() - inset, shot.height() - inset).name(), kBottomRight.name());
    EXPECT_FALSE(showsWindow(true)) << "the picker stayed on the screen";
}

// The -wlr backend cannot share a screen without a GPU: the user is told
// so, and nothing records.
TEST_F(WaylandDesktopTest, ARecordingTheDesktopCannotShareEndsWithAMessageAndNoMovie) {
    launchFirst();
    const QString home = qEnvironmentVariable("HOME");
    ASSERT_EQ(launchLater(QStringLiteral("orlune://record-screen")), 0);
    ASSERT_TRUE(spinUntil([&] { return !notifications_.notices().isEmpty(); }, 40s))
        << "the user was told nothing: " << output().toStdString();
    const QString told = notifications_.notices().join(QLatin1Char('\n'));
    EXPECT_TRUE(told.contains(QStringLiteral("The desktop did not share the screen"))) << told.toStdString();
    EXPECT_TRUE(output().contains(QStringLiteral("recording failed"))) << output().toStdString();

    QDirIterator movies(home, {QStringLiteral("*.mov"), QStringLiteral("*.mp4")}, QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
    EXPECT_FALSE(movies.hasNext()) << "a movie was written: " << movies.next().toStdString();
    // Asked again, it stops nothing and starts nothing: it fails the same way.
    ASSERT_EQ(launchLater(QStringLiteral("orlune://record-screen")), 0);
    EXPECT_TRUE(spinUntil([&] { return notifications_.notices().size() >= 2; }, 40s)) << output().toStdString();
}

}  // namespace

