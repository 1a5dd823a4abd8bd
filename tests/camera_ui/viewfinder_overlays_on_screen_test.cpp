#include "camera_tab_rig.h"
#include "support/spin_until.h"

#include "camera/stream/capture_core.h"
#include "camera_ui/bands/top_strip.h"
#include "camera_ui/controls/control_cluster.h"
#include "camera_ui/controls/controls_capsule_button.h"
#include "camera_ui/orlune_screen.h"
#include "camera_ui/viewfinder/grid_overlay.h"
#include "camera_ui/viewfinder/viewfinder.h"
#include "camera_ui/viewfinder/viewfinder_stack.h"
#include "core/orlune_state.h"
#include "support/picture_checks.h"
#include "ui/painting/thirds_grid.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <vector>

namespace {

using namespace std::chrono_literals;

QString buildFile(const QString& name) { return QDir(qEnvironmentVariable("ORLUNE_BUILD_DIR")).filePath(name); }

QImage shotOf(QWidget& window) {
    const QPixmap onScreen = window.screen()->grabWindow(window.winId());
    return onScreen.isNull() ? window.grab().toImage() : onScreen.toImage();
}

// How many of the sampled rows are brighter on the column x (or a neighbour,
// for a line that falls between two pixels) than a few pixels to either side.
int rowsWithALineAt(const QImage& shot, int x, int top, int bottom) {
    int rows = 0;
    for (int y = top; y < bottom; y += 4) {
        int line = 0;
        for (int dx = -1; dx <= 1; ++dx) line = std::max(line, qGray(shot.pixel(x + dx, y)));
        const int beside = std::max(qGray(shot.pixel(x - 6, y)), qGray(shot.pixel(x + 6, y)));
        if (line > beside + 4) ++rows;
    }
    return rows;
}

// As a new user would: the test camera's moving picture, "More controls", then
// GRID draws the thirds over the picture. A screenshot is left in the build folder.
TEST(OverlaysOnScreen, GridFromTheClusterDrawsThirdsOverTheMovingPicture) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    // In instant time the cluster opens and the grid fades in at once.
    CameraTabRig rig(CameraTabRig::Options{.cameras = CameraTabRig::Cameras::testCamera});
    CaptureCore& capture = *rig.capture;
    OrluneState& state = rig.state;
    OrluneScreen& screen = *rig.screen;
    screen.resize(1100, 760);
    screen.setWindowTitle(QStringLiteral("Orlune camera tab"));
    screen.show();

    ASSERT_TRUE(spinUntil([&] { return capture.status().isRunning(); }, 15s)) << describe(capture.status()).toStdString();
    ViewfinderStack* stack = screen.viewfinderStack();
    Viewfinder* view = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        view = stack->viewfinder();
        return view != nullptr && !view->picture().isNull();
    }));
    const QImage first = view->picture().copy();
    ASSERT_TRUE(spinUntil([&] { return view->picture() != first; }, 30s)) << "the picture does not move";

    ControlsCapsuleButton* more = screen.topStrip()->controlsButton();
    EXPECT_EQ(more->toolTip(), "More controls");
    QTest::mouseClick(more, Qt::LeftButton, {}, more->rect().center());
    ASSERT_TRUE(state.clusterExpanded());
    ControlButton* gridButton = stack->controlCluster()->button(OrluneControl::grid);
    ASSERT_TRUE(spinUntil([&] { return gridButton->isVisible() && !gridButton->visibleRegion().isEmpty(); }));
    QTest::mouseClick(gridButton, Qt::LeftButton, {}, gridButton->rect().center());
    EXPECT_TRUE(state.gridEnabled());
    GridOverlay* grid = stack->gridOverlay();
    EXPECT_TRUE(grid->isVisible());
    EXPECT_EQ(grid->geometry(), stack->rect());

    // Close the cluster so that the whole picture shows.
    state.setClusterExpanded(false);
    const QPoint origin = stack->mapTo(&screen, QPoint(0, 0));
    const int top = origin.y() + stack->height() / 4;
    const int bottom = origin.y() + stack->height() / 2;
    const int sampled = (bottom - top) / 4;
    std::vector<int> thirds;
    for (const QLineF& line : ThirdsGrid::lines(stack->size()))
        if (line.dx() == 0) thirds.push_back(origin.x() + qRound(line.x1()));  // the vertical thirds
    ASSERT_EQ(thirds.size(), 2U);
    // The server shows the new drawing once the event loop has run.
    QImage shot;
    const bool drawn = spinUntil([&] {
        shot = shotOf(screen);
        return std::ranges::all_of(thirds, [&](int x) { return rowsWithALineAt(shot, x, top, bottom) > sampled * 3 / 4; });
    });
    EXPECT_TRUE(drawn) << "no grid lines at x = " << thirds[0] << " and " << thirds[1];
    // And none where there is no line.
    EXPECT_LT(rowsWithALineAt(shot, origin.x() + stack->width() / 2, top, bottom), sampled / 4);
    EXPECT_TRUE(view->picture() != first) << "the picture stopped moving";

    const QString path = buildFile("camera_tab_grid.png");
    EXPECT_TRUE(isNotBlank(shot)) << "the tab is blank";
    ASSERT_TRUE(shot.save(path));
    std::cout << "screenshot: " << path.toStdString() << '\n';

    screen.hide();
}

}  // namespace
