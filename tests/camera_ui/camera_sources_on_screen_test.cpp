/*
 * Shows real windows on an X server and checks what appears there. The countdown test reads window
 * hints and focus, and sends a click, over an xcb connection separate from Qt's. The tab tests
 * feed the viewfinder with generated pictures, check the colour at its centre and save screenshots
 * for a person to look at. The window manager and the camera pipeline work in their own time, so
 * steps wait for a condition before the next one relies on it.
 */
#include "camera_tab_rig.h"
#include "camera_ui/controls/camera_source_toggle.h"
#include "camera_ui/controls/flip_button.h"
#include "camera_ui/notices/continuity_help_sheet.h"
#include "camera_ui/notices/countdown_presenter.h"
#include "camera_ui/notices/iphone_arrived_pill.h"
#include "camera_ui/viewfinder/viewfinder.h"
#include "camera_ui/viewfinder/viewfinder_stack.h"
#include "core/time_scale.h"
#include "support/picture_checks.h"
#include "support/spin_until.h"
#include "ui/sheets/floating_panel.h"
#include "ui/sheets/popover.h"

#include <QDir>
#include <QGraphicsEffect>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <memory>

namespace {

using namespace std::chrono_literals;

// xcb replies are allocated with malloc and belong to the caller, so unique_ptr must release them
// with free, not delete.
struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};

// With the variable unset, the path is relative to the working directory.
QString buildFile(const QString& name) { return QDir(qEnvironmentVariable("ORLUNE_BUILD_DIR")).filePath(name); }

// A blank picture fails the test but is still saved, so it can be looked at. A failed save returns
// from this function only; the calling test goes on.
void saveShot(const QImage& image, const QString& name) {
    EXPECT_TRUE(isNotBlank(image)) << name.toStdString() << " is blank";
    const QString path = buildFile(name);
    ASSERT_TRUE(image.save(path));
    std::cout << "screenshot: " << path.toStdString() << '\n';
}

// What the X server shows in a rectangle of the screen.
QImage screenArea(const QRect& area) {
    // Window 0 means the whole screen, so the picture holds all that is visible in the area, with
    // overlapping windows as they are stacked.
    return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

// Reads the X server directly, on a connection of the test's own.
class XServer {
public:
    // A null display name selects the one in DISPLAY. xcb reports a failed connection through its
    // error state, so tests must ask isUsable before anything else.
    XServer() : connection_(xcb_connect(nullptr, nullptr)) {}
    ~XServer() { xcb_disconnect(connection_); }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool isUsable() const { return connection_ && !xcb_connection_has_error(connection_); }

    xcb_atom_t atom(const char* name) {
        // The 0 asks the server to create an unknown atom, so XCB_ATOM_NONE comes back only when
        // the request itself fails.
        const std::unique_ptr<xcb_intern_atom_reply_t, FreeDeleter> reply(xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
        return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    }
    std::vector<uint32_t> property(xcb_window_t window, const char* name, xcb_atom_t type) {
        const std::unique_ptr<xcb_get_property_reply_t, FreeDeleter> reply(xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, atom(name), type, 0, 64), nullptr));
        // A property that is not set has format 0 and gives an empty list, which lets callers poll
        // until the window manager has written it.
        if (!reply || reply->format != 32) return {};
        const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
        // The length is in bytes: 12 bytes are three values. The request above reads at most 64
        // values.
        return std::vector<uint32_t>(data, data + xcb_get_property_value_length(reply.get()) / 4);
    }
    xcb_window_t focus() {
        const std::unique_ptr<xcb_get_input_focus_reply_t, FreeDeleter> reply(
            xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
        return reply ? reply->focus : static_cast<xcb_window_t>(XCB_NONE);
    }
    // Moves the pointer to a place on the root window, then presses and releases button 1. The
    // server picks the window that receives it, as with a real mouse, so a panel that lets input
    // through is really put to the test. None of these requests waits for a reply, so without the
    // flush they could stay in the buffer.
    void click(QPoint at) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, static_cast<int16_t>(at.x()),
                            static_cast<int16_t>(at.y()), 0);
        xcb_test_fake_input(connection_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(connection_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(connection_);
    }

private:
    xcb_connection_t* connection_;
};

// Counts the paint events a widget receives.
class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++count;
        // Lets the event go on to the widget, which must still paint itself.
        return false;
    }
};

class ClickCounter : public QWidget {
public:
    int clicks = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++clicks; }
};

TEST(CountdownPanelOnScreen, FloatsAboveOnEveryDesktopTakesNoFocusAndLetsClicksThrough) {
    // The winId casts and the hints read below make sense only on the xcb platform.
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    XServer server;
    ASSERT_TRUE(server.isUsable());
    ScopedTimeScale slow(1);

    // A window of the test under where the panel will be, holding the focus.
    ClickCounter below;
    below.setWindowTitle(QStringLiteral("Below the countdown"));
    below.setGeometry(QGuiApplication::primaryScreen()->geometry().center().x() - 300, 150, 600, 650);
    below.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&below));
    below.activateWindow();
    // Activation is a request that the window manager may grant later. The focus is read from the
    // server, and the test waits for it so that focusBefore is a settled value.
    ASSERT_TRUE(spinUntil([&] { return server.focus() == static_cast<xcb_window_t>(below.winId()); }));
    const xcb_window_t focusBefore = server.focus();

    CountdownPresenter presenter;
    presenter.begin(3);
    FloatingPanel* panel = presenter.window();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    const auto id = static_cast<xcb_window_t>(panel->winId());

    // Reads the property anew at each call, since the window manager may add states after the
    // window is shown.
    const auto hasState = [&](const char* state) {
        const std::vector<uint32_t> states = server.property(id, "_NET_WM_STATE", XCB_ATOM_ATOM);
        return std::find(states.begin(), states.end(), server.atom(state)) != states.end();
    };
    EXPECT_TRUE(spinUntil([&] { return hasState("_NET_WM_STATE_ABOVE"); }));
    EXPECT_TRUE(hasState("_NET_WM_STATE_STICKY"));
    // In the window manager hints this desktop number means all desktops.
    EXPECT_EQ(server.property(id, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL), std::vector<uint32_t>({0xFFFFFFFF}));
    EXPECT_EQ(server.focus(), focusBefore) << "showing the panel moves no focus";

    const QRect frame = panel->frameGeometry();
    // A click that passes through the panel must land on this window, or the counter below would
    // stay at 0.
    ASSERT_TRUE(below.frameGeometry().contains(frame)) << "the test window lies under the panel";
    const QRect around = frame.adjusted(-20, -20, 20, 20);
    EXPECT_TRUE(spinUntil([&] { return !isBlank(screenArea(around)); })) << "the panel is drawn on the plain window";
    saveShot(screenArea(around), QStringLiteral("countdown_panel.png"));

    server.click(frame.center());
    ASSERT_TRUE(spinUntil([&] { return below.clicks == 1; }, 30s)) << "the click went to the panel";
    EXPECT_EQ(server.focus(), focusBefore);
    presenter.cancel();
}

// The camera tab over cameras that show plain colours.
class CameraSourcesOnScreen : public ::testing::Test, protected CameraTabRig {
protected:
    CameraSourcesOnScreen() {
        screen->setWindowTitle(QStringLiteral("Orlune camera tab"));
        screen->setGeometry(100, 60, 1000, 720);
    }

    // The patterns "red" and "blue" fill the whole picture with one colour, so a single pixel
    // tells which camera is on.
    static CameraDevice colourCamera(const QString& id, const QString& name, const char* pattern) {
        CameraDevice camera = liveTestCamera(id, name);
        camera.sourceDescription = QStringLiteral("videotestsrc is-live=true pattern=%1").arg(QLatin1String(pattern));
        return camera;
    }
    void showTabWith(std::vector<CameraDevice> cameras) {
        discovery->setCameras(std::move(cameras));
        screen->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
        // Waits for the watch as well as the running capture, so that a change announced later has
        // a listener.
        ASSERT_TRUE(spinUntil([&] { return discovery->watchCalls > 0 && capture->status().isRunning(); }, 10s));
    }
    QColor pictureCentre() const {
        const Viewfinder* view = screen->viewfinderStack()->viewfinder();
        // An invalid colour stands for no picture yet. isRed and isBlue both reject it, so polling
        // simply goes on.
        if (!view || view->picture().isNull()) return {};
        const QImage& picture = view->picture();
        return picture.pixelColor(picture.width() / 2, picture.height() / 2);
    }
    QImage tabShot() const { return screenArea(screen->frameGeometry()); }

};

// Limits instead of exact values leave room for rounding when the video is converted to RGB.
bool isRed(const QColor& colour) { return colour.isValid() && colour.red() > 200 && colour.blue() < 60; }
bool isBlue(const QColor& colour) { return colour.isValid() && colour.blue() > 200 && colour.red() < 60; }

TEST_F(CameraSourcesOnScreen, OneFlipClickTurnsThePictureFromRedToBlue) {
    showTabWith({colourCamera("red", "Red Cam", "red"), colourCamera("blue", "Blue Cam", "blue")});
    // Red has to be seen first; only then does blue prove that the click changed the picture.
    ASSERT_TRUE(spinUntil([&] { return isRed(pictureCentre()); }, 10s)) << pictureCentre().name().toStdString();
    FlipButton* flip = screen->flipButton();
    QTest::mouseClick(flip, Qt::LeftButton, {}, flip->rect().center());
    ASSERT_TRUE(spinUntil([&] { return isBlue(pictureCentre()); }, 10s)) << pictureCentre().name().toStdString();
    EXPECT_EQ(capture->device()->uniqueID, "blue");
}

TEST_F(CameraSourcesOnScreen, ThePickerTheArrivalNoticeAndTheHelpSheetForAPerson) {
    showTabWith({colourCamera("usb", "USB Webcam", "ball"),
                 colourCamera("built-in", "Integrated Camera", "smpte"),
                 colourCamera("studio", "Studio Display Camera", "snow")});
    CameraSourceToggle* chip = screen->sourceToggle();
    // Installed before the click, so the first paint is counted. An exposed window need not have
    // painted yet.
    PaintCount popoverPaints(chip->popover());
    QTest::mouseClick(chip, Qt::LeftButton, {}, chip->rect().center());
    ASSERT_TRUE(chip->isShowing());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(chip->popover()));
    ASSERT_TRUE(spinUntil([&] { return popoverPaints.count > 0; })) << "the popover is drawn before it is photographed";
    // Joins the popover and the chip in screen coordinates and adds 30 pixels on each side, so
    // both are in the picture.
    saveShot(screenArea(chip->popover()->frameGeometry().united(QRect(chip->mapToGlobal(QPoint()), chip->size()))
                            .adjusted(-30, -30, 30, 30)),
             QStringLiteral("camera_source_popover.png"));
    chip->setShowing(false);

    {
        ScopedTimeScale slow(1);  // the notice stays while it is photographed
        // The list is given in full: the three cameras from before stay, and the phone is the only
        // newcomer.
        discovery->setCameras({colourCamera("usb", "USB Webcam", "ball"),
                               colourCamera("built-in", "Integrated Camera", "smpte"),
                               colourCamera("studio", "Studio Display Camera", "snow"),
                               colourCamera("phone", "iPhone 15 Camera", "pinwheel")});
        QSignalSpy arrived(capture.get(), &CaptureCore::arrivedPhoneChanged);
        discovery->announceChange();
        // QSignalSpy::wait accepts only a signal sent while it runs, so the phone has to be
        // reported from the event loop and not within announceChange.
        ASSERT_TRUE(arrived.wait(30000));
        IPhoneArrivedPill* pill = screen->arrivedPill();
        ASSERT_TRUE(pill->isVisible());
        // Faded in fully, the pill's fade switches its effect off.
        ASSERT_TRUE(spinUntil([pill] {
            const QGraphicsEffect* fade = pill->graphicsEffect();
            return fade == nullptr || !fade->isEnabled();
        }));
        saveShot(tabShot(), QStringLiteral("camera_arrival_pill.png"));
    }

    screen->setShowingContinuityHelp(true);
    ContinuityHelpSheet* sheet = screen->continuityHelpSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    // Renders the sheet itself instead of copying the screen, so windows lying over it do not
    // show.
    saveShot(sheet->grab().toImage(), QStringLiteral("camera_phone_help_sheet.png"));
    // Built directly with its own status, because the sheet opened by the tab need not show the
    // unavailable text.
    ContinuityHelpSheet unavailable(ContinuityStatus::unavailable());
    unavailable.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&unavailable));
    saveShot(unavailable.grab().toImage(), QStringLiteral("camera_phone_help_sheet_conditions.png"));
    sheet->doneButton()->click();
    // The click runs its handlers before it returns, so the flag is checked without waiting.
    EXPECT_FALSE(screen->showingContinuityHelp());
}

}  // namespace
