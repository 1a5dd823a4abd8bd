// The first window on real X servers of 1366 × 768 and 1920 × 1080, with
// and without a window manager: all of it, title bar and shutter row
// included, lies on the screen. Each run has a display of its own.
#include "app/orlune_window.h"
#include "app/root_view.h"
#include "support/picture_checks.h"
#include "support/x11/display_probe.h"
#include "support/x11/private_display.h"

#include <QDir>
#include <QGuiApplication>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>


namespace {

constexpr auto kProbeVariable = "ORLUNE_WINDOW_PROBE";  // "<width>x<height>" and "-wm" with a window manager

// Runs in a child process on its own display: opens the window and checks
// where all of it landed once the window manager (if any) has framed it.
TEST(WindowFitProbe, DISABLED_OpensWhollyOnTheScreen) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    const QString probe = qEnvironmentVariable(kProbeVariable);
    // The probe value carries both the screen and the mode: "1366x768-wm" is managed, "1366x768"
    // is not.
    const bool managed = probe.endsWith(QLatin1String("-wm"));
    if (managed) {
        // The manager has to be running before the window is shown, so that it is there to place
        // and frame the window when it first appears.
        ASSERT_TRUE(QTest::qWaitFor(PrivateDisplay::windowManagerRuns, 10000)) << "no window manager";
    }

    OrluneWindow window;
    // The window lives on the stack, so Qt must not delete it when it closes.
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    auto* content = new QWidget;
    // Plain content with the root view's minimum size puts that limit on the layout without
    // building the real view.
    content->setMinimumSize(RootView::kMinimumSize);
    content->setStyleSheet(QStringLiteral("background: #3a7bd5;"));
    window.setCentralWidget(content);
    window.menuBar()->addMenu(QStringLiteral("Orlune"));
    window.show();
    ASSERT_TRUE(awaitMapped(*window.windowHandle())) << "the window was never shown";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 30000));
    QScreen* screen = window.screen();
    const QRect available = screen->availableGeometry();
    const auto settled = [&] {
        // A title bar puts the frame's top above the client area's top. Without a manager no frame
        // ever comes, so that wait is skipped.
        const bool framed = !managed || window.frameGeometry().top() < window.geometry().top();
        return framed && available.contains(window.frameGeometry());
    };
    // The result is kept rather than asserted here, so that a window that does not fit is still
    // photographed and measured below.
    const bool fits = QTest::qWaitFor(settled, 10000);
    const QRect frame = window.frameGeometry();
    const QString saved = QStringLiteral("window-fit-%1.png").arg(probe);
    EXPECT_TRUE(keepPicture(screen->grabWindow(0).toImage(), QStringLiteral("ui-faults"), saved));
    EXPECT_TRUE(fits) << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height()
                      << " on " << available.width() << "x" << available.height() << " (" << saved.toStdString()
                      << ")";
    // Guards against passing with a window that is merely small. With 768 available rows the bound
    // is 691 in whole numbers, so the frame needs at least 692.
    EXPECT_GT(frame.height(), available.height() * 9 / 10) << "it takes the height it has";
    // The tolerance is one pixel of width: at a height of 700 the exact width is 605.08, so 605
    // and 606 pass and 604 does not.
    EXPECT_NEAR(double(window.width()) / window.height(), 1020.0 / 1180.0, 1.0 / window.height());
}

struct ScreenCase {
    const char* name;
    QSize size;
    bool withWindowManager;
};

class WindowFitOnScreen : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(WindowFitOnScreen, TheWholeWindowIsOnTheScreen) {
    const ScreenCase& screen = GetParam();
    // Only the managed cases depend on openbox; the bare ones run without it.
    if (screen.withWindowManager && QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
        GTEST_SKIP() << "openbox is not installed (scripts/deps installs it)";
    // The probe is disabled so that an ordinary run passes it over; here it is asked for by its
    // full name, which must match the suite and test names above.
    const ProbeOutcome outcome = runOnPrivateDisplay(
        {.test = QStringLiteral("WindowFitProbe.DISABLED_OpensWhollyOnTheScreen"),
         .variable = QString::fromLatin1(kProbeVariable),
         .value = QStringLiteral("%1x%2%3")
                      .arg(screen.size.width())
                      .arg(screen.size.height())
                      .arg(screen.withWindowManager ? "-wm" : ""),
         .size = screen.size,
         .withWindowManager = screen.withWindowManager});
    EXPECT_TRUE(outcome.passed) << outcome.output.toStdString();
}

// The case names become the ends of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Screens, WindowFitOnScreen,
                         ::testing::Values(ScreenCase{"laptop_with_openbox", {1366, 768}, true},
                                           ScreenCase{"full_hd_with_openbox", {1920, 1080}, true},
                                           ScreenCase{"laptop_bare", {1366, 768}, false},
                                           ScreenCase{"full_hd_bare", {1920, 1080}, false}),
                         [](const ::testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.name); });

}  // namespace
