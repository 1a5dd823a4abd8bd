// Floating panels on the Xvfb server: they never take the focus, carry the
// window-manager states they ask for, and the screen-saver level bypasses
// the window manager. The Escape monitor swallows Escape and nothing else.
#include "platform/x11/x11_connection.h"
#include "support/spin_until.h"
#include "ui/escape_monitor.h"
#include "ui/sheets/floating_panel.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Asks the server, not Qt, which states the panel's window carries. Atom numbers differ from one
// server to the next, so they are turned into names that the tables and failure messages can use.
QStringList states(const X11Connection& x11, QWidget& panel) {
    QStringList names;
    const auto atoms = x11.cardinals(static_cast<xcb_window_t>(panel.winId()), x11.atom("_NET_WM_STATE"), XCB_ATOM_ATOM);
    for (const uint32_t atom : atoms) names.append(x11.atomName(atom));
    return names;
}

// Tells whether the window manager is bypassed for this window. A request that fails gives a null
// reply, which reads as false.
bool overrideRedirect(const X11Connection& x11, QWidget& panel) {
    const XcbReply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        x11.get(), xcb_get_window_attributes(x11.get(), static_cast<xcb_window_t>(panel.winId())), nullptr));
    return attributes && attributes->override_redirect;
}

TEST(FloatingPanelTest, ShowingAPanelLeavesTheFocusWhereItWas) {
    QLineEdit field;
    field.setWindowTitle(QStringLiteral("Focused"));
    field.show();
    field.activateWindow();
    // Focus is granted by the server some time after the request. Without this wait the field
    // might not have it yet, and the comparison below would prove nothing.
    ASSERT_TRUE(spinUntil([&] { return QGuiApplication::focusWindow() == field.windowHandle(); }));

    FloatingPanel panel({});
    panel.resize(200, 120);
    panel.show();
    ASSERT_TRUE(spinUntil([&] { return panel.windowHandle() && panel.windowHandle()->isExposed(); }));
    // Delivers events that came in with the expose, so a focus change caused by the panel would be
    // seen by the next check.
    QCoreApplication::processEvents();
    EXPECT_EQ(QGuiApplication::focusWindow(), field.windowHandle());
    EXPECT_TRUE(panel.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(panel.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
}

TEST(FloatingPanelTest, APanelAsksToBeAboveStickyAndOutOfTheTaskbar) {
    auto x11 = X11Connection::open();
    ASSERT_TRUE(x11.has_value());
    const struct {
        // Given by position. In these rows the first flag goes with the sticky state and every
        // desktop, the second with staying out of the taskbar.
        FloatingPanel::Options options;
        QStringList present;
        QStringList absent;
        bool onEveryDesktop;
        // Expected for the screen-saver level alone. Its row lists no states, present or absent,
        // so just the desktop and the bypass are checked there.
        bool bypass;
    } table[] = {
        {{FloatingPanel::Level::floating, true, true, 12, false},
         {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"},
         {},
         true,
         false},
        {{FloatingPanel::Level::status, true, false, 0, false},
         {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STICKY"},
         {"_NET_WM_STATE_SKIP_TASKBAR"},
         true,
         false},
        {{FloatingPanel::Level::normal, false, true, 0, false},
         {"_NET_WM_STATE_SKIP_TASKBAR"},
         {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STICKY"},
         false,
         false},
        {{FloatingPanel::Level::screenSaver, true, false, 0, false}, {}, {}, true, true},
    };
    for (const auto& row : table) {
        FloatingPanel panel(row.options);
        panel.resize(160, 100);
        panel.show();
        // The window must be on the server before its properties are read over the test's separate
        // connection.
        ASSERT_TRUE(spinUntil([&] { return panel.windowHandle() && panel.windowHandle()->isExposed(); }));
        const QStringList shown = states(**x11, panel);
        for (const QString& state : row.present) EXPECT_TRUE(shown.contains(state)) << state.toStdString();
        for (const QString& state : row.absent) EXPECT_FALSE(shown.contains(state)) << state.toStdString();
        const auto desktop = (*x11)->cardinals(static_cast<xcb_window_t>(panel.winId()),
                                               (*x11)->atom("_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL);
        // 0xFFFFFFFF is the EWMH value for a window on all desktops. A panel without the property
        // counts as not being on every desktop.
        EXPECT_EQ(!desktop.empty() && desktop.front() == 0xFFFFFFFFu, row.onEveryDesktop);
        EXPECT_EQ(overrideRedirect(**x11, panel), row.bypass);
    }
}

TEST(FloatingPanelTest, WithoutACompositorAPanelIsAnOpaqueRoundedShape) {
    auto x11 = X11Connection::open();
    ASSERT_TRUE(x11.has_value());
    // A precondition: the opaque, masked look expected below belongs to a screen without a
    // compositor, so the test stops here if one runs.
    ASSERT_FALSE((*x11)->compositorActive()) << "bare Xvfb has no compositing manager";
    FloatingPanel rounded({FloatingPanel::Level::floating, true, true, 14, false});
    rounded.resize(200, 100);
    rounded.show();
    ASSERT_TRUE(spinUntil([&] { return rounded.windowHandle() && rounded.windowHandle()->isExposed(); }));
    EXPECT_FALSE(rounded.isSeeThrough());
    EXPECT_FALSE(rounded.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_FALSE(rounded.mask().contains(QPoint(0, 0))) << "the corner is cut";
    // Needed beside the corner check: a widget without a mask gives an empty region, which
    // contains no point and would pass that check too.
    EXPECT_TRUE(rounded.mask().contains(QPoint(100, 50)));
}

TEST(FloatingPanelTest, APanelMovableByItsBackgroundFollowsTheDragWithoutAWindowManager) {
    FloatingPanel panel({FloatingPanel::Level::floating, true, true, 0, true});
    panel.setGeometry(200, 200, 160, 100);
    panel.show();
    ASSERT_TRUE(spinUntil([&] { return panel.windowHandle() && panel.windowHandle()->isExposed(); }));
    QTest::mousePress(&panel, Qt::LeftButton, {}, QPoint(10, 10));
    // Built by hand to say that no button changed while the left one is still held, which makes
    // the move a drag. From (10, 10) to (60, 40) is a step of (50, 30), so the panel goes from
    // (200, 200) to (250, 230).
    QMouseEvent move(QEvent::MouseMove, QPointF(60, 40), panel.mapToGlobal(QPointF(60, 40)), Qt::NoButton,
                     Qt::LeftButton, {});
    QCoreApplication::sendEvent(&panel, &move);
    // The position is local to the panel, which should have moved by now, so it means (310, 270)
    // on the screen. The release must not move the panel a second time.
    QTest::mouseRelease(&panel, Qt::LeftButton, {}, QPoint(60, 40));
    EXPECT_EQ(panel.pos(), QPoint(250, 230));
}

TEST(FloatingPanelTest, TheEscapeMonitorSwallowsOnlyEscape) {
    int escapes = 0;
    QLineEdit field;
    field.show();
    field.activateWindow();
    ASSERT_TRUE(spinUntil([&] { return QGuiApplication::focusWindow() == field.windowHandle(); }));
    {
        // The block ends the monitor's life before the last key press, while the field and the
        // counter live on.
        const EscapeMonitor monitor;
        QObject::connect(&monitor, &EscapeMonitor::escapePressed, [&escapes] { ++escapes; });
        QTest::keyClick(&field, Qt::Key_A);
        // Sent between two letters, so the text "ab" shows that keys before and after a swallowed
        // Escape still reach the field.
        QTest::keyClick(&field, Qt::Key_Escape);
        QTest::keyClick(&field, Qt::Key_B);
        EXPECT_EQ(escapes, 1);
        EXPECT_EQ(field.text(), QStringLiteral("ab"));
    }
    QTest::keyClick(&field, Qt::Key_Escape);
    EXPECT_EQ(escapes, 1) << "gone with the monitor";
}

}  // namespace
