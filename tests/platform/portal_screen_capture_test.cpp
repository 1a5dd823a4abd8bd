/*
 * Checks how screen captures are made from the pictures a desktop portal hands over. Cutting a
 * display or region out of a desktop picture is tested on plain images first, with no bus
 * involved. The fixture then runs whole captures against a fake portal on a private bus, whose
 * script decides the answer, the interface version and whether answers are held back. Pictures of
 * four coloured quarters let a single pixel show which part of the desktop was cut. The last tests
 * hold the portal's answers to check that waits can be abandoned and that listing displays does
 * not block on them.
 */
#include "platform/portal/portal_screen_capture.h"
#include "support/portal/fake_portal.h"
#include "support/private_session_bus.h"
#include "support/spin_until.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <gtest/gtest.h>

#include <future>

namespace {

// A desktop picture of four coloured quarters.
QImage quarters(QSize size) {
    // A new QImage of a given size starts with undefined pixels, so the four rectangles must cover
    // all of it. The right and lower ones take the remainder of an odd size: a width of 101 gives
    // 50 and 51.
    QImage picture(size, QImage::Format_RGB32);
    QPainter painter(&picture);
    const int w = size.width() / 2;
    const int h = size.height() / 2;
    painter.fillRect(0, 0, w, h, Qt::red);
    painter.fillRect(w, 0, size.width() - w, h, Qt::green);
    painter.fillRect(0, h, w, size.height() - h, Qt::blue);
    painter.fillRect(w, h, size.width() - w, size.height() - h, Qt::yellow);
    return picture;
}

TEST(PortalScreenCaptureCutTest, DisplaysAndRegionsAreCutFromTheDesktop) {
    // Two monitors side by side; the portal's picture at twice their pixels.
    const std::vector<MonitorInfo> monitors{{1, QStringLiteral("left"), QRect(0, 0, 100, 50), true},
                                            {2, QStringLiteral("right"), QRect(100, 0, 100, 50), false}};
    struct Case {
        const char* name;
        QSize desktop;
        uint32_t display;
        // The region is counted from the corner of its own display, in that display's pixels, not
        // from the corner of the desktop; none asks for the whole display.
        std::optional<QRect> pixels;
        QSize size;
        QColor topLeft;
    };
    // For a 200 by 50 desktop the colours change at x 100 and y 25. The region at 10,30 of the
    // right display lies at 110,30 of the desktop, hence yellow. The one 40 wide starting at 90 is
    // cut to 10, as its display ends at 100. In the 400 by 100 picture everything doubles: 0,25 on
    // the right display is desktop 100,25 and picture 200,50, and 50 by 25 becomes 100 by 50.
    const Case cases[] = {
        {"left display", {200, 50}, 1, std::nullopt, {100, 50}, Qt::red},
        {"right display", {200, 50}, 2, std::nullopt, {100, 50}, Qt::green},
        {"region of the right", {200, 50}, 2, QRect(10, 30, 20, 10), {20, 10}, Qt::yellow},
        {"region clipped to its display", {200, 50}, 1, QRect(90, 0, 40, 10), {10, 10}, Qt::red},
        {"a picture at twice the scale", {400, 100}, 2, QRect(0, 25, 50, 25), {100, 50}, Qt::yellow},
    };
    for (const Case& test : cases) {
        const auto cut = PortalScreenCapture::cut(quarters(test.desktop), monitors, test.display, test.pixels);
        ASSERT_TRUE(cut.has_value()) << test.name;
        EXPECT_EQ(cut->size(), test.size) << test.name;
        EXPECT_EQ(cut->pixelColor(0, 0), test.topLeft) << test.name;
    }
    // Only displays 1 and 2 are in the list, so 3 names none of them.
    EXPECT_EQ(PortalScreenCapture::cut(quarters({200, 50}), monitors, 3, std::nullopt).error(),
              ScreenCaptureError::noDisplay());
    // The left display is 100 wide, so a region starting at 150 shares nothing with it. It is an
    // error even though the desktop picture does have pixels at that place.
    EXPECT_EQ(PortalScreenCapture::cut(quarters({200, 50}), monitors, 1, QRect(150, 0, 10, 10)).error(),
              ScreenCaptureError::emptyRegion());
}

class PortalScreenCaptureOnBus : public ::testing::Test {
protected:
    void SetUp() override {
        if (bus.address().isEmpty()) GTEST_SKIP() << "dbus-daemon could not start a bus of the test's own";
        client = bus.connect(QStringLiteral("portal-capture-client"));
        // Scripted pictures are made in this size, so a cut of the display needs no scaling and
        // sizes can be compared directly.
        desktop = DisplayMap::nativeGeometry(QGuiApplication::primaryScreen());
    }

    PrivateSessionBus bus;
    QDBusConnection client{QStringLiteral("not connected")};
    QRect desktop;
};

TEST_F(PortalScreenCaptureOnBus, AGrabIsTheDisplayCutFromThePortalsPictureWhichIsRemoved) {
    FakePortal portal(bus.address(), FakePortal::Script::answering(FakePortal::Answer::success, quarters(desktop.size())));
    ASSERT_TRUE(portal.registered());
    PortalScreenCapture capture(client);
    EXPECT_TRUE(capture.answers());
    const auto content = capture.shareableContent();
    ASSERT_TRUE(content.has_value());
    ASSERT_EQ(content->monitors.size(), QGuiApplication::screens().size());
    EXPECT_TRUE(content->windows.empty()) << "a Wayland client lists no windows";
    const uint32_t display = content->monitors.front().number;

    const auto whole = capture.grab(display, std::nullopt);
    ASSERT_TRUE(whole.has_value()) << qPrintable(whole.error().errorDescription());
    EXPECT_EQ(whole->size(), desktop.size());
    EXPECT_FALSE(QFileInfo::exists(portal.lastPicturePath())) << "the portal's own file is removed";
    EXPECT_EQ(portal.lastOptions().value(QStringLiteral("interactive")).toBool(), false);

    // Starting 4 pixels right of the middle and 2 below the top puts the corner inside the green
    // quarter, so a cut from the wrong place would show another colour.
    const QRect region(desktop.width() / 2 + 4, 2, 30, 20);
    const auto part = capture.grab(display, region);
    ASSERT_TRUE(part.has_value());
    EXPECT_EQ(part->size(), region.size());
    EXPECT_EQ(part->pixelColor(0, 0), QColor(Qt::green));
}

TEST_F(PortalScreenCaptureOnBus, PortalAnswersBecomeCaptureErrors) {
    FakePortal portal(bus.address());
    ASSERT_TRUE(portal.registered());
    PortalScreenCapture capture(client);
    const uint32_t display = capture.shareableContent()->monitors.front().number;
    struct Case {
        FakePortal::Answer answer;
        ScreenCaptureError::Kind kind;
    };
    for (const Case& test : {Case{FakePortal::Answer::cancel, ScreenCaptureError::Kind::cancelled},
                             Case{FakePortal::Answer::fail, ScreenCaptureError::Kind::grabFailed},
                             Case{FakePortal::Answer::dbusError, ScreenCaptureError::Kind::unavailable}}) {
        // The same capture object serves all three answers, so an error from one grab must not
        // linger into the next.
        portal.setScript(FakePortal::Script::answering(test.answer));
        const auto grabbed = capture.grab(display, std::nullopt);
        ASSERT_FALSE(grabbed.has_value());
        EXPECT_EQ(grabbed.error().kind(), test.kind) << qPrintable(grabbed.error().errorDescription());
    }
    // The script still answers with a D-Bus error at this point, yet an unknown display number is
    // reported as no display rather than as unavailable.
    EXPECT_EQ(capture.grab(display + 100, std::nullopt).error(), ScreenCaptureError::noDisplay());
}

TEST_F(PortalScreenCaptureOnBus, AWindowIsPickedInThePortalsInteractiveModeWhereItHasOne) {
    FakePortal::Script older = FakePortal::Script::answering(FakePortal::Answer::success, quarters(desktop.size()));
    // Interface version 1 has no window picking through the portal; version 2, set further down,
    // does.
    older.screenshotVersion = 1;
    FakePortal portal(bus.address(), older);
    ASSERT_TRUE(portal.registered());
    {
        PortalScreenCapture capture(client);
        ASSERT_TRUE(capture.answers());
        EXPECT_FALSE(capture.picksWindowsItself());
        EXPECT_EQ(capture.grabWindow(0).error().errorDescription(),
                  QStringLiteral("Window screenshots need an X11 session."));
        // The refusal is decided on the client's side: no screenshot call may reach the portal,
        // which could only have given a picture of something else.
        EXPECT_EQ(portal.calls(), 0);
    }
    FakePortal::Script interactive = older;
    interactive.screenshotVersion = 2;
    interactive.picture = QImage(QSize(120, 80), QImage::Format_RGB32);
    interactive.picture.fill(Qt::cyan);
    portal.setScript(interactive);
    // A second capture is made after the script changes, so that it learns the version anew
    // instead of relying on what the first one was told.
    PortalScreenCapture capture(client);
    ASSERT_TRUE(capture.answers());
    EXPECT_TRUE(capture.picksWindowsItself());
    const auto window = capture.grabWindow(0);
    ASSERT_TRUE(window.has_value()) << qPrintable(window.error().errorDescription());
    EXPECT_EQ(window->size(), QSize(120, 80)) << "the picked window as the portal gives it, uncut";
    EXPECT_TRUE(portal.lastOptions().value(QStringLiteral("interactive")).toBool());
}

TEST_F(PortalScreenCaptureOnBus, WithoutAScreenshotPortalEveryRequestIsUnavailable) {
    // A failed ASSERT inside this lambda leaves only the lambda, not the test that calls it, so
    // the second situation is still tried.
    const auto unavailable = [](PortalScreenCapture& capture) {
        EXPECT_FALSE(capture.answers());
        const auto listed = capture.listShareable();
        ASSERT_FALSE(listed.has_value());
        EXPECT_EQ(listed.error().kind(), ScreenCaptureError::Kind::unavailable);
        EXPECT_EQ(capture.grab(1, std::nullopt).error().kind(), ScreenCaptureError::Kind::unavailable);
    };
    {
        SCOPED_TRACE("nothing on the bus");
        PortalScreenCapture capture(client);
        unavailable(capture);
    }
    // This portal is present on the bus but does not serve screenshots, which must look the same
    // to the caller as an empty bus.
    FakePortal::Script without;
    without.servesScreenshots = false;
    FakePortal portal(bus.address(), without);
    ASSERT_TRUE(portal.registered());
    SCOPED_TRACE("a portal without screenshots");
    PortalScreenCapture capture(client);
    unavailable(capture);
}

// An application ending while the desktop's dialog is open: the grab gives
// up at once as cancelled (nothing to report), its request is closed on the
// portal's side, and a later grab does not ask the portal again.
TEST_F(PortalScreenCaptureOnBus, AGrabWaitingForTheDesktopGivesUpWhenAbandoned) {
    FakePortal portal(bus.address(), FakePortal::Script::answering(FakePortal::Answer::success, quarters(desktop.size())));
    ASSERT_TRUE(portal.registered());
    PortalScreenCapture capture(client);
    // The question whether screenshots are served is settled while the portal still answers. Only
    // then are answers held, so that the later wait is the grab's own.
    ASSERT_TRUE(capture.answers());
    FakePortal::Script holding = FakePortal::Script::answering(FakePortal::Answer::success, quarters(desktop.size()));
    holding.holdsAnswers = true;
    portal.setScript(holding);
    const uint32_t display = capture.listShareable()->monitors.front().number;

    // The grab blocks, so it runs on its own thread while this one goes on spinning. The future of
    // std::async waits for its task when destroyed; as the capture is declared earlier it outlives
    // the grab, even when an assertion leaves the test early.
    auto grab = std::async(std::launch::async, [&] { return capture.grab(display, std::nullopt); });
    // Abandoning before the call has arrived would test a grab that never opened a request, and
    // there would be nothing to close.
    ASSERT_TRUE(spinUntil([&] { return portal.calls() == 1; }));
    capture.abandonWaits();
    // A wait of zero seconds only asks whether the grab is done, so the loop keeps running between
    // the questions.
    ASSERT_TRUE(spinUntil([&] { return grab.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    const auto abandoned = grab.get();
    ASSERT_FALSE(abandoned.has_value());
    EXPECT_EQ(abandoned.error().kind(), ScreenCaptureError::Kind::cancelled) << "not a timeout, not a failure";
    EXPECT_TRUE(spinUntil([&] { return portal.closedRequests().size() == 1; })) << "the request was left open";

    // Abandoning lasts: a grab begun afterwards is cancelled too, and the call count stays at 1.
    const auto later = capture.grab(display, std::nullopt);
    ASSERT_FALSE(later.has_value());
    EXPECT_EQ(later.error().kind(), ScreenCaptureError::Kind::cancelled);
    EXPECT_EQ(portal.calls(), 1) << "the portal was asked again";
    portal.release();
}

// The main thread never waits on the portal: neither on the question whether
// it serves screenshots nor on a grab, which the screenshot engine takes on
// its writer's thread.
TEST_F(PortalScreenCaptureOnBus, ASlowPortalNeverHoldsUpTheCaller) {
    FakePortal::Script slow = FakePortal::Script::answering(FakePortal::Answer::success, quarters(desktop.size()));
    // Holding is set before the capture exists, so even its first question to the portal gets no
    // answer yet.
    slow.holdsAnswers = true;
    FakePortal portal(bus.address(), slow);
    ASSERT_TRUE(portal.registered());
    PortalScreenCapture capture(client);
    const auto listed = capture.shareableContent();
    ASSERT_TRUE(listed.has_value()) << "a portal still being asked is taken to answer";
    EXPECT_FALSE(listed->monitors.empty());
    portal.release();
    // Asked only after the release, since the held answer is needed to settle this for certain.
    EXPECT_TRUE(capture.answers());
}

}  // namespace
