// The first window on real X servers of 1366 × 768 and 1920 × 1080, with
// and without a window manager: all of it, title bar and shutter row
// included, lies on the screen. Each run has a display of its own.
#include "app/orlune_window.h"
#include "app/root_view.h"
#include "private_display.h"
#include "support/picture_checks.h"

#include <QDir>
#include <QGuiApplication>
#include <QMenuBar>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <tuple>
#include <utility>

namespace {

constexpr auto kProbeVariable = "ORLUNE_WINDOW_PROBE";  // "<width>x<height>" and "-wm" with a window manager

// Runs in a child process on its own display: opens the window and checks
// where all of it landed once the window manager (if any) has framed it.
TEST(WindowFitProbe, DISABLED_OpensWhollyOnTheScreen) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    const QString probe = qEnvironmentVariable(kProbeVariable);
    const bool managed = probe.endsWith(QLatin1String("-wm"));
    if (managed) {
        ASSERT_TRUE(QTest::qWaitFor(PrivateDisplay::windowManagerRuns, 10000)) << "no window manager";
    }

    OrluneWindow window;
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    auto* content = new QWidget;
    content->setMinimumSize(RootView::kMinimumSize);
    content->setStyleSheet(QStringLiteral("background: #3a7bd5;"));
    window.setCentralWidget(content);
    window.menuBar()->addMenu(QStringLiteral("Orlune"));
    window.show();
    if (!QTest::qWaitForWindowExposed(&window, 5000)) {
        // A window manager that is still starting up can lose a window mapped
        // at that moment; mapping it again hands it over once more.
        window.hide();
        window.show();
    }
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 30000));
    QScreen* screen = window.screen();
    const QRect available = screen->availableGeometry();
    const auto settled = [&] {
        const bool framed = !managed || window.frameGeometry().top() < window.geometry().top();
        return framed && available.contains(window.frameGeometry());
    };
    const bool fits = QTest::qWaitFor(settled, 10000);
    const QRect frame = window.frameGeometry();
    const QString saved = QStringLiteral("window-fit-%1.png").arg(probe);
    EXPECT_TRUE(keepPicture(screen->grabWindow(0).toImage(), QStringLiteral("ui-faults"), saved));
    EXPECT_TRUE(fits) << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height()
                      << " on " << available.width() << "x" << available.height() << " (" << saved.toStdString()
                      << ")";
    EXPECT_GT(frame.height(), available.height() * 9 / 10) << "it takes the height it has";
    EXPECT_NEAR(double(window.width()) / window.height(), 1020.0 / 1180.0, 1.0 / window.height());
}

// One probe on a fresh private display; whether it passed, and its output.
std::pair<bool, QByteArray> probeOnce(QSize size, bool withWindowManager) {
    const PrivateDisplay display(withWindowManager, size);
    if (display.display().isEmpty()) return {false, "no X server could be started"};
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display.display());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QString::fromLatin1(kProbeVariable), QStringLiteral("%1x%2%3")
                                                                .arg(size.width())
                                                                .arg(size.height())
                                                                .arg(withWindowManager ? "-wm" : ""));
    probe.setProcessEnvironment(environment);
    probe.setProcessChannelMode(QProcess::MergedChannels);
    probe.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=WindowFitProbe.DISABLED_OpensWhollyOnTheScreen")});
    if (!probe.waitForFinished(90000)) return {false, "the probe did not finish"};
    const QByteArray output = probe.readAll();
    return {probe.exitCode() == 0 && output.contains("[  PASSED  ] 1 test"), output};
}

struct ScreenCase {
    const char* name;
    QSize size;
    bool withWindowManager;
};

class WindowFitOnScreen : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(WindowFitOnScreen, TheWholeWindowIsOnTheScreen) {
    const ScreenCase& screen = GetParam();
    if (screen.withWindowManager && QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
        GTEST_SKIP() << "openbox is not installed (scripts/deps installs it)";
    // A freshly started server and window manager on a loaded machine now and
    // then never map the first window; a second fresh display tells that
    // apart from a window that does not fit.
    auto [passed, output] = probeOnce(screen.size, screen.withWindowManager);
    if (!passed) std::tie(passed, output) = probeOnce(screen.size, screen.withWindowManager);
    EXPECT_TRUE(passed) << output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Screens, WindowFitOnScreen,
                         ::testing::Values(ScreenCase{"laptop_with_openbox", {1366, 768}, true},
                                           ScreenCase{"full_hd_with_openbox", {1920, 1080}, true},
                                           ScreenCase{"laptop_bare", {1366, 768}, false},
                                           ScreenCase{"full_hd_bare", {1920, 1080}, false}),
                         [](const ::testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.name); });

}  // namespace
