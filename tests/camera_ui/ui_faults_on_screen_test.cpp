#include "camera_tab_rig.h"
#include "support/picture_checks.h"
#include "support/spin_until.h"

#include "camera/stream/capture_core.h"
#include "camera_ui/bands/bottom_band.h"
#include "camera_ui/controls/control_cluster.h"
#include "camera_ui/viewfinder/grid_overlay.h"
#include "camera_ui/viewfinder/level_overlay.h"
#include "camera_ui/viewfinder/viewfinder.h"
#include "camera_ui/viewfinder/viewfinder_stack.h"
#include "core/orlune_state.h"
#include "ui/painting/thirds_grid.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

QString buildFile(const QString& name) { return QDir(qEnvironmentVariable("ORLUNE_BUILD_DIR")).filePath(name); }

// What the display server shows of the window: what a person sees, unlike a
// render of the widgets.
QImage shotOf(QWidget& window) { return window.screen()->grabWindow(window.winId()).toImage(); }

QRect inWindow(const QWidget* widget, const QWidget& window) {
    return {widget->mapTo(&window, QPoint(0, 0)), widget->size()};
}

// The share of the rectangle's pixels that are black: the test camera's
// background where nothing is painted over the picture.
double blackShare(const QImage& shot, const QRect& rect) {
    int black = 0;
    int all = 0;
    for (int y = rect.top(); y <= rect.bottom(); y += 2) {
        for (int x = rect.left(); x <= rect.right(); x += 2) {
            const QRgb pixel = shot.pixel(x, y);
            if (qRed(pixel) < 16 && qGreen(pixel) < 16 && qBlue(pixel) < 16) ++black;
            ++all;
        }
    }
    return all == 0 ? 1.0 : static_cast<double>(black) / all;
}

// Waits until the live picture has changed `times` times: the window has
// been painted again over new frames since.
bool pictureMoves(Viewfinder& view, int times) {
    for (int i = 0; i < times; ++i) {
        const QImage before = view.picture().copy();
        if (!spinUntil([&] { return view.picture() != before; }, 30s)) return false;
    }
    return true;
}

Viewfinder* runningView(CameraTabRig& rig) {
    if (!spinUntil([&] { return rig.capture->status().isRunning(); }, 15s)) return nullptr;
    Viewfinder* view = nullptr;
    spinUntil([&] {
        view = rig.screen->viewfinderStack()->viewfinder();
        return view != nullptr && !view->picture().isNull();
    });
    return view;
}

// The open cluster over the moving picture of the test camera, in every mode:
// the panel is really painted on the screen (not left as an empty box with
// the picture showing through), its buttons' glyphs show, and it stays so
// while the picture keeps moving under it.
TEST(ClusterOnScreen, PaintedOverTheMovingPictureInEveryMode) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    // Real time: the cluster comes in as it does for a person.
    CameraTabRig rig(CameraTabRig::Options{.cameras = CameraTabRig::Cameras::testCamera, .timeScale = std::nullopt});
    OrluneScreen& screen = *rig.screen;
    screen.resize(1020, 708);
    screen.setWindowTitle(QStringLiteral("Orlune camera tab"));
    screen.show();
    Viewfinder* view = runningView(rig);
    ASSERT_NE(view, nullptr) << describe(rig.capture->status()).toStdString();

    rig.state.setClusterExpanded(true);
    ControlCluster* cluster = screen.viewfinderStack()->controlCluster();
    for (const CaptureMode mode : kAllCaptureModes) {
        SCOPED_TRACE(toRaw(mode).toStdString());
        rig.state.setMode(mode);
        ASSERT_TRUE(pictureMoves(*view, 3)) << "the picture stopped moving";
        QScrollArea* scroll = cluster->scrollArea();
        const QRect viewport = inWindow(scroll->viewport(), screen);
        ControlButton* depth = cluster->button(OrluneControl::depth);
        const QRect disc = QRect(inWindow(depth, screen).topLeft(), QSize(depth->width(), 54)) & viewport;
        QImage shot;
        const bool painted = spinUntil([&] {
            shot = shotOf(screen);
            return blackShare(shot, viewport) < 0.05 && PictureChecks::spread(shot.copy(disc)) > 40;
        });
        EXPECT_TRUE(painted) << "black share " << blackShare(shot, viewport) << ", disc spread "
                             << PictureChecks::spread(shot.copy(disc));
        // Still painted after the picture has moved on under it.
        ASSERT_TRUE(pictureMoves(*view, 3));
        shot = shotOf(screen);
        EXPECT_LT(blackShare(shot, viewport), 0.05) << "the panel was painted over by the picture";
        const QString path = buildFile(QStringLiteral("ui_faults_cluster_%1.png").arg(toRaw(mode)));
        EXPECT_TRUE(isNotBlank(shot));
        ASSERT_TRUE(shot.save(path));
        std::cout << "screenshot: " << path.toStdString() << '\n';
    }
    screen.hide();
}

struct PictureCase {
    const char* name;
    const char* camera;
};

class AidsOnScreenTest : public ::testing::TestWithParam<PictureCase> {};

// How many sampled points along the line differ by at least `least` levels
// from the picture a few pixels to either side of it.
int pointsOnALine(const QImage& shot, const QLineF& line, int least) {
    int found = 0;
    const bool vertical = line.dx() == 0;
    for (int i = 1; i < 20; ++i) {
        const QPointF at = line.pointAt(i / 20.0);
        const int x = static_cast<int>(at.x());
        const int y = static_cast<int>(at.y());
        int most = 0;
        for (int d = -1; d <= 1; ++d) {
            const int onLine = qGray(shot.pixel(vertical ? x + d : x, vertical ? y : y + d));
            const int beside = qGray(shot.pixel(vertical ? x + 6 : x, vertical ? y : y + 6));
            most = std::max(most, std::abs(onLine - beside));
        }
        if (most >= least) ++found;
    }
    return found;
}

// The grid and the level, turned on, are drawn where a person sees them, on
// a dark picture and on a light one alike.
TEST_P(AidsOnScreenTest, GridAndLevelShowOverThePicture) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    CameraTabRig rig(CameraTabRig::Options{.cameras = CameraTabRig::Cameras::testCamera,
                                           .testCamera = GetParam().camera});
    OrluneScreen& screen = *rig.screen;
    screen.resize(1020, 708);
    screen.show();
    Viewfinder* view = runningView(rig);
    ASSERT_NE(view, nullptr) << describe(rig.capture->status()).toStdString();

    rig.state.setGridEnabled(true);
    rig.state.setLevelEnabled(true);
    ViewfinderStack* stack = screen.viewfinderStack();
    ASSERT_TRUE(spinUntil([&] { return stack->gridOverlay()->isVisible() && stack->levelOverlay()->isVisible(); }));
    // The lines over the picture above the bottom band, in the window.
    const QPoint origin = stack->mapTo(&screen, QPoint());
    const int pictureBottom = screen.height() - BottomBand::kHeight - 80;
    std::vector<QLineF> lines;
    for (const QLineF& line : ThirdsGrid::lines(stack->size())) {
        QLineF placed = line.translated(origin);
        if (placed.dx() == 0) placed.setP2(QPointF(placed.x2(), pictureBottom));
        if (placed.y1() < pictureBottom) lines.push_back(placed);
    }
    const QLineF level = LevelOverlay::line(stack->size()).translated(origin);
    lines.push_back(level);

    QImage shot;
    const auto allShow = [&] {
        return std::ranges::all_of(lines, [&](const QLineF& line) { return pointsOnALine(shot, line, 12) >= 15; });
    };
    const bool shown = spinUntil([&] {
        shot = shotOf(screen);
        return allShow();
    });
    for (const QLineF& line : lines)
        EXPECT_GE(pointsOnALine(shot, line, 12), 15)
            << "no line from (" << line.x1() << ", " << line.y1() << ") to (" << line.x2() << ", " << line.y2() << ")";
    EXPECT_TRUE(shown);
    const QString path = buildFile(QStringLiteral("ui_faults_aids_%1.png").arg(QLatin1String(GetParam().name)));
    ASSERT_TRUE(shot.save(path));
    std::cout << "screenshot: " << path.toStdString() << '\n';

    // Off again: nothing where the level was.
    rig.state.setLevelEnabled(false);
    ASSERT_TRUE(spinUntil([&] { return !stack->levelOverlay()->isVisible(); }));
    EXPECT_TRUE(spinUntil([&] {
        shot = shotOf(screen);
        return pointsOnALine(shot, QLineF(level.center() - QPointF(20, 0), level.center() + QPointF(20, 0)), 12) == 0;
    })) << "the level is still drawn";
    screen.hide();
}

INSTANTIATE_TEST_SUITE_P(Pictures, AidsOnScreenTest,
                         ::testing::Values(PictureCase{"dark", "videotestsrc is-live=true pattern=black"},
                                           PictureCase{"light", "videotestsrc is-live=true pattern=white"},
                                           PictureCase{"bars", "videotestsrc is-live=true pattern=smpte"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
