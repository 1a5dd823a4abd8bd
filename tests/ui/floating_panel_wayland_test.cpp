// Floating panels as a Wayland session's (the session forced, on the
// offscreen platform): every panel is see-through and floats as the active
// window's transient, and a panel that needs keys can be the active window,
// is made it when shown, and gives the keys back when it hides.
#include "support/spin_until.h"
#include "ui/sheets/floating_panel.h"

#include <QApplication>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

using Session = WindowSession;

FloatingPanel::Options optionsFor(Session session, bool takesKeys) {
    FloatingPanel::Options options;
    options.session = session;
    options.takesKeys = takesKeys;
    return options;
}

TEST(FloatingPanelOnWayland, OnlyAPanelThatNeedsKeysCanBeTheActiveWindowAndOnlyOnWayland) {
    struct Case {
        Session session;
        bool takesKeys;
        bool acceptsFocus;
        bool seeThrough;
    };
    for (const Case& test : {Case{Session::wayland, true, true, true}, Case{Session::wayland, false, false, true},
                             Case{Session::x11, true, false, false}, Case{Session::x11, false, false, false}}) {
        const FloatingPanel panel(optionsFor(test.session, test.takesKeys));
        EXPECT_EQ(!panel.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus), test.acceptsFocus)
            << int(test.session.kind) << " " << test.takesKeys;
        // Offscreen there is no X11 compositor to find.
        EXPECT_EQ(panel.isSeeThrough(), test.seeThrough) << int(test.session.kind) << " " << test.takesKeys;
        EXPECT_EQ(panel.testAttribute(Qt::WA_TranslucentBackground), test.seeThrough);
    }
}

TEST(FloatingPanelOnWayland, APanelFloatsOverTheActiveWindowAndTheKeysComeBackWhenItHides) {
    QWidget main;
    main.resize(400, 300);
    main.show();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));

    FloatingPanel quiet(optionsFor(Session::wayland, false));
    quiet.resize(80, 40);
    quiet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&quiet));
    EXPECT_EQ(quiet.windowHandle()->transientParent(), main.windowHandle()) << "a tiling desktop would tile it";
    EXPECT_TRUE(quiet.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));

    // Whatever the platform made of the quiet panel, the bar floats over the main window.
    FloatingPanel bar(optionsFor(Session::wayland, true));
    bar.resize(200, 40);
    bar.show();
    EXPECT_EQ(bar.windowHandle()->transientParent(), main.windowHandle());
    ASSERT_TRUE(spinUntil([&] { return QApplication::activeWindow() == &bar; })) << "Escape would not reach it";
    bar.hide();
    EXPECT_TRUE(spinUntil([&] { return QApplication::activeWindow() == &main; }))
        << "the main window takes keys only after a click";
}

}  // namespace
