// Faults a new user met in the shell: the first window was taller than a
// 1080-pixel screen once its title bar was added, and the URL commands
// "capture-area" and "capture-window" did nothing.
#include "app/orlune_window.h"
#include "app/root_view.h"
#include "app/url_capture_commands.h"
#include "core/app_commands.h"
#include "core/app_preferences.h"
#include "core/time_scale.h"
#include "core/url_commands.h"
#include "screen/screenshot.h"
#include "support/fakes/fake_desktop_notifications.h"
#include "support/fakes/fake_region_picker.h"
#include "support/fakes/fake_screen_capture_service.h"
#include "support/spin_until.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace {

// ---- the first window's size

TEST(FirstWindowSize, ScalesTheDefaultEvenlyIntoTheRoomLeftByTheFrame) {
    // The default of 1020 x 1180 is scaled by the tighter side of the room inside the frame and
    // rounded down. With 1920 x 1080 and margins of 24 above and 1 below, 1055 is left in height,
    // and 1020 * 1055 / 1180 = 911.9 gives 911. The minimum then raises a side that came out
    // smaller, but the room has the last word: at 1024 x 600, 492 becomes 600 in width while the
    // height stays 570, below the minimum of 585.
    const struct {
        const char* name;
        QSize available;
        QMargins frame;
        QSize minimum;
        QSize opening;
    } table[] = {
        {"large screen", {2560, 1440}, {1, 24, 1, 1}, {600, 585}, {1020, 1180}},
        {"1920 x 1080 with a title bar", {1920, 1080}, {1, 24, 1, 1}, {600, 585}, {911, 1055}},
        {"1366 x 768 with a title bar", {1366, 768}, {1, 24, 1, 1}, {600, 585}, {642, 743}},
        {"1080 high without a frame", {1920, 1080}, {}, {600, 585}, {933, 1080}},
        {"narrow and tall", {800, 2000}, {0, 30, 0, 0}, {600, 585}, {800, 925}},
        {"minimum wider than the scaled width", {1024, 600}, {0, 30, 0, 0}, {600, 585}, {600, 570}},
        {"smaller than the minimum", {500, 400}, {2, 30, 2, 2}, {600, 585}, {496, 368}},
        {"no screen", {}, {1, 24, 1, 1}, {600, 585}, {1020, 1180}},
    };
    for (const auto& row : table) {
        const QSize opening = OrluneWindow::openingSize(row.available, row.frame, row.minimum);
        EXPECT_EQ(opening, row.opening) << row.name;
        // Without a screen the size is invalid, which counts as empty. The default is used
        // unscaled then, and there is no area to compare it with.
        if (row.available.isEmpty()) continue;
        // What has to fit is the window with its frame, so the margins are added back before
        // comparing.
        const QSize framed = opening.grownBy(row.frame);
        EXPECT_LE(framed.width(), row.available.width()) << row.name;
        EXPECT_LE(framed.height(), row.available.height()) << row.name << ": the shutter row stays on screen";
    }
}

TEST(FirstWindowSize, IsPlacedWhollyInsideTheFreeArea) {
    // The area ends at 1366 across and at 32 + 736 = 768 down. A window of 644 x 700 at (900, 300)
    // would pass both, so it moves to 1366 - 644 = 722 and 768 - 700 = 68. The size is never
    // changed here, even for a window that cannot fit.
    const QRect available(0, 32, 1366, 736);  // a panel on top
    const struct {
        QRect framed;
        QRect placed;
    } table[] = {
        {{100, 50, 644, 700}, {100, 50, 644, 700}},
        {{900, 300, 644, 700}, {722, 68, 644, 700}},
        {{-20, 0, 644, 700}, {0, 32, 644, 700}},
        {{0, 0, 1400, 800}, {0, 32, 1400, 800}},  // larger than the area: its top-left corner
    };
    for (const auto& row : table) EXPECT_EQ(OrluneWindow::placedWithin(row.framed, available), row.placed);
}

// A window with the shell's menu bar and a content of the root view's
// minimum, opened on one of the two screens of the test's configuration.
std::unique_ptr<OrluneWindow> openOn(QScreen* screen) {
    auto window = std::make_unique<OrluneWindow>();
    // The unique_ptr owns the window; deleting itself on close as well would destroy it twice.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    auto* content = new QWidget;
    content->setMinimumSize(RootView::kMinimumSize);
    // The window takes ownership of the content, so the plain new above needs no delete.
    window->setCentralWidget(content);
    // A menu gives the menu bar a height, which takes part of the room the content would otherwise
    // have.
    window->menuBar()->addMenu(QStringLiteral("Orlune"));
    window->setScreen(screen);
    // Placed 40 pixels inside the screen before it is shown, so the window opens there; the
    // position asked for leaves less room than the whole free area.
    window->move(screen->availableGeometry().topLeft() + QPoint(40, 40));
    window->show();
    // An EXPECT, since the ASSERT macros return without a value and cannot be used in a function
    // that returns one.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    return window;
}

TEST(FirstWindowSize, FitsA1366x768AndA1920x1080Screen) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    // The count depends on the test's screen configuration; with fewer screens the loop would pass
    // without having tried both sizes.
    ASSERT_EQ(screens.size(), 2) << "two_laptop_screens.json";
    for (QScreen* screen : screens) {
        SCOPED_TRACE(screen->name().toStdString());
        const std::unique_ptr<OrluneWindow> window = openOn(screen);
        const QRect available = screen->availableGeometry();
        const QRect frame = window->frameGeometry();
        EXPECT_TRUE(available.contains(frame))
            << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height() << " in "
            << available.width() << "x" << available.height();
        // Guards the other side: a window that fits merely by being much too small would pass the
        // check above.
        EXPECT_GT(frame.height(), available.height() - 40) << "it takes the height it has";
        // The default's proportions, to a pixel.
        EXPECT_NEAR(double(window->width()) / window->height(), 1020.0 / 1180.0, 1.0 / window->height());
        EXPECT_GE(window->width(), RootView::kMinimumSize.width());
    }
}

// ---- the URL commands that take screenshots

class UrlCaptures : public ::testing::Test {
protected:
    // The engine takes ownership of the picker, and picker_ keeps a plain pointer to steer it; it
    // is valid while the engine holds that picker.
    UrlCaptures() {
        auto picker = std::make_unique<FakeRegionPicker>();
        picker_ = picker.get();
        engine_.setPicker(std::move(picker));
        QObject::connect(&engine_, &Screenshot::saved, [this](const QString& file) { saved_.append(file); });
    }

    // Waits run at a twentieth of their length, not at 0 as in the tests of the whole window.
    ScopedTimeScale time_{0.05};
    const AppPreferences::DesktopScheme desktop_ = [] { return ColorScheme::light; };
    AppPreferences preferences_{desktop_};
    FakeScreenCaptureService screen_;
    FakeDesktopNotifications notifications_;
    // The order of the members matters: the engine is built from the preferences and the fakes
    // above it, and the command objects below refer to the engine and the bus.
    Screenshot engine_{preferences_, screen_, notifications_};
    FakeRegionPicker* picker_ = nullptr;
    QStringList saved_;
    AppCommands commands_;
    // Second half of the path under test: urls_ turns a URL into a command on commands_, and
    // captures_ answers that command by starting a capture on engine_.
    UrlCaptureCommands captures_{commands_, engine_};
    URLCommands urls_{commands_};
};

TEST_F(UrlCaptures, CaptureAreaOpensTheRegionPickerAndSavesTheDraggedRegion) {
    urls_.handle(QUrl(QStringLiteral("orlune://capture-area")));
    // Checked without spinning: the command travels from the URL to the picker within handle().
    ASSERT_TRUE(picker_->isPicking()) << "the region picker opens, as for the region shortcut";
    ASSERT_EQ(picker_->picks.size(), 1u);

    RegionPicking::Selection selection;
    selection.rect = QRectF(10, 20, 120, 80);
    // The rectangle belongs to one display, so the selection names a monitor the fake service
    // really lists.
    selection.displayID = screen_.monitors.front().number;
    picker_->finish(selection);
    ASSERT_TRUE(spinUntil([&] { return saved_.size() == 1; }));
    EXPECT_TRUE(saved_.front().endsWith(QStringLiteral(".png")));
    // The saved picture has the size of the selection and not that of the monitor, which shows
    // that it was cropped.
    EXPECT_EQ(QImage(saved_.front()).size(), QSize(120, 80));
}

TEST_F(UrlCaptures, CaptureWindowTakesTheFrontmostWindow) {
    ShareableWindow window;
    window.windowID = 77;
    window.title = QStringLiteral("Report");
    window.applicationName = QStringLiteral("Writer");
    window.pixels = QRect(100, 100, 333, 222);
    // Frame and pixels are given the same rectangle, as on a screen with a scale of one.
    window.frame = QRectF(window.pixels);
    window.onScreen = true;
    screen_.windows = {window};
    urls_.handle(QUrl(QStringLiteral("orlune:///capture-window/")));
    ASSERT_TRUE(spinUntil([&] { return saved_.size() == 1; }));
    // One grab, of the listed window 77. No picker opens, because the window is chosen without
    // asking the user.
    EXPECT_EQ(screen_.windowGrabs(), std::vector<uint32_t>{77});
    EXPECT_FALSE(picker_->isPicking());
}

TEST_F(UrlCaptures, OtherCommandsTakeNoScreenshot) {
    // Two other commands, a known command word under the wrong scheme, and an unknown word. The
    // https case shows that the host alone is not enough.
    for (const char* url : {"orlune://record-screen", "orlune://capture", "https://capture-area", "orlune://unknown"})
        urls_.handle(QUrl(QString::fromLatin1(url)));
    // Lets work that was queued run, so that a capture started late would show up in the checks
    // below.
    QCoreApplication::processEvents();
    EXPECT_TRUE(picker_->picks.empty());
    // Not even the list of screens and windows was asked for, so these URLs stop before any
    // capture work begins.
    EXPECT_EQ(screen_.contentRequests, 0);
    EXPECT_TRUE(saved_.isEmpty());
}

}  // namespace
