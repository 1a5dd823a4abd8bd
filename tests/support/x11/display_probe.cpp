/*
 * Runs one test of this same binary again in a child process on an X server of its own, and helps
 * the code in that child wait for its windows. The parent side starts the display, hands it over
 * through the environment and reads the verdict from the exit code and output. The child side asks
 * the server over Qt's own connection.
 */
#include "support/x11/display_probe.h"

#include "support/x11/private_display.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

ProbeOutcome runOnPrivateDisplay(const DisplayProbe& probe) {
    // Declared before the child process, so it is destroyed after it and the server outlives its
    // client.
    const PrivateDisplay display(probe.withWindowManager, probe.size);
    if (display.display().isEmpty()) return {false, "no X server could be started"};
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display.display());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(probe.variable, probe.value);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=") + probe.test});
    if (!child.waitForFinished(120000)) return {false, "the probe did not finish: " + child.readAll()};
    const QByteArray output = child.readAll();
    // The exit code alone would not do: gtest also exits with 0 when the filter matches nothing or
    // the test is skipped.
    return {child.exitCode() == 0 && output.contains("[  PASSED  ] 1 test"), output};
}

bool awaitMapped(const QWindow& window, std::chrono::milliseconds bound) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) return false;
    xcb_connection_t* connection = x11->connection();
    const auto id = static_cast<xcb_window_t>(window.winId());
    const auto viewable = [&] {
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
            xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, id), nullptr), &std::free);
        // Viewable means the window and all its ancestors are mapped, so a window inside a frame
        // counts only once the frame is mapped too.
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    };
    // openbox announces itself on the root window before its start-up is
    // over, and a map request that reaches it then can be dropped: the
    // window stays unmapped for good. Asking again, as the toolkit would on
    // the next show, hands the window over once openbox listens.
    constexpr auto kAskAgainAfter = std::chrono::seconds(5);
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < deadline) {
        // Each round lasts 5 s, the last one only what is left: a bound of 12 s gives rounds of 5,
        // 5 and 2 s. The minimum of 1 ms below covers a remainder that rounds down to 0.
        const auto askedBy = std::min(deadline, std::chrono::steady_clock::now() + kAskAgainAfter);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(askedBy - std::chrono::steady_clock::now());
        if (QTest::qWaitFor(viewable, static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 1))))
            return true;
        xcb_map_window(connection, id);
        xcb_flush(connection);
    }
    return viewable();
}
