// The region picker on the X server, driven through XTest as a person would:
// overlays over two monitors, Escape through the keyboard grab (also after
// the options menu), drags that end the pick, the crosshair cursor, and
// pictures at scale two for a person to look at.
#include "core/app_preferences.h"
#include "platform/screen/display_map.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_screen_capture.h"
#include "screen_ui/region_overlay.h"
#include "screen_ui/region_picker.h"
#include "support/spin_until.h"
#include "support/x11/x11_input.h"
#include "support/x11/x11_scene.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include <xcb/xfixes.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

constexpr uint32_t kEscapeKeysym = 0xff1b;

// The cursor the server shows at this moment, as XFixes gives it.
struct ShownCursor {
    QImage image;
    QPoint hotSpot;
};

std::optional<ShownCursor> shownCursor(const X11Connection& x) {
    xcb_connection_t* c = x.get();
    // XFixes wants the client to state its version before it makes other requests on the
    // connection, so this comes ahead of the cursor request.
    const XcbReply<xcb_xfixes_query_version_reply_t> version(
        xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 4, 0), nullptr));
    if (!version) return std::nullopt;
    const XcbReply<xcb_xfixes_get_cursor_image_reply_t> reply(
        xcb_xfixes_get_cursor_image_reply(c, xcb_xfixes_get_cursor_image(c), nullptr));
    if (!reply) return std::nullopt;
    // XFixes delivers 32-bit ARGB with the colours already multiplied by alpha, which is this
    // format, so the pixels can be copied unchanged.
    QImage image(reply->width, reply->height, QImage::Format_ARGB32_Premultiplied);
    const uint32_t* pixels = xcb_xfixes_get_cursor_image_cursor_image(reply.get());
    // The pixels belong to the reply, which is freed when the function returns, so they are copied
    // out. Row y starts y * width pixels into the reply.
    for (int y = 0; y < image.height(); ++y) {
        std::copy_n(pixels + y * image.width(), image.width(), reinterpret_cast<uint32_t*>(image.scanLine(y)));
    }
    return ShownCursor{image, QPoint(reply->xhot, reply->yhot)};
}

// The server gives the position relative to the parent window, which equals the desktop position
// for a window directly under the root. A failed request gives a null rectangle, which equals no
// screen's geometry.
QRect serverGeometry(const X11Connection& x, xcb_window_t window) {
    const XcbReply<xcb_get_geometry_reply_t> reply(
        xcb_get_geometry_reply(x.get(), xcb_get_geometry(x.get(), window), nullptr));
    return reply ? QRect(reply->x, reply->y, reply->width, reply->height) : QRect();
}

// An override-redirect window is left alone by the window manager, which neither places nor frames
// it. A failed request counts as false.
bool overrideRedirect(const X11Connection& x, xcb_window_t window) {
    const XcbReply<xcb_get_window_attributes_reply_t> reply(
        xcb_get_window_attributes_reply(x.get(), xcb_get_window_attributes(x.get(), window), nullptr));
    return reply && reply->override_redirect;
}

// A point of the desktop in the server's pixels.
QPoint pixels(QPointF points) { return (points * qApp->devicePixelRatio()).toPoint(); }

// With the variable unset the directory is empty, and QDir then means the working directory.
QString buildFile(const QString& name) { return QDir(qEnvironmentVariable("ORLUNE_BUILD_DIR")).filePath(name); }

class RegionPickerOnScreenTest : public ::testing::Test {
protected:
    // A service or connection that fails to open leaves its pointer null here. SetUp() reports it,
    // because the ASSERT macros return from their function and cannot be used in a constructor.
    RegionPickerOnScreenTest() {
        if (auto service = X11ScreenCapture::open()) service_ = std::move(*service);
        if (auto x = X11Connection::open()) x_ = std::move(*x);
        if (service_) picker_ = std::make_unique<RegionPicker>(*service_, preferences_, true, WindowSession::x11);
    }

    void SetUp() override {
        // The tests compare Qt's windows with what the X server reports, so another platform
        // plugin would give them nothing to look at.
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");
        ASSERT_TRUE(picker_ && x_ && input_.ok());
    }

    RegionPicking::Completion completion() {
        return [this](std::optional<RegionPicking::Selection> selection) {
            ++completions_;
            selection_ = std::move(selection);
        };
    }

    // Every overlay mapped on the server and painted once.
    bool showing() {
        return spinUntil(
            [&] {
                const auto overlays = picker_->overlays();
                // all_of() is true for an empty list, so the number of overlays is compared first;
                // otherwise the wait could end before the first overlay exists.
                if (overlays.size() != static_cast<std::size_t>(QGuiApplication::screens().size())) return false;
                return std::all_of(overlays.begin(), overlays.end(), [](RegionOverlay* overlay) {
                    return overlay->isVisible() && overlay->windowHandle() && overlay->windowHandle()->isExposed();
                });
            },
            std::chrono::seconds(10));
    }

    // Waits for exactly one completion and for the overlays to be gone. A test that picks twice
    // must set completions_ back to 0 first, and a surplus completion makes the wait fail.
    bool finished() {
        return spinUntil([&] { return completions_ == 1 && picker_->overlays().empty(); }, std::chrono::seconds(10));
    }

    // Finds the overlay by its screen and not by its place in the list. Gives null when the screen
    // has none, so callers that go on to use the overlay assert it first.
    RegionOverlay* overlayOn(int screenIndex) const {
        for (RegionOverlay* overlay : picker_->overlays()) {
            if (overlay->overlayScreen() == QGuiApplication::screens().at(screenIndex)) return overlay;
        }
        return nullptr;
    }

    // Looks the number up independently of the picker: the monitors are read afresh from the
    // service and matched with Qt's screens. The result is 0 when the service cannot list them.
    uint32_t displayOf(int screenIndex) const {
        const auto content = service_->shareableContent();
        if (!content) return 0;
        return DisplayMap(content->monitors, QGuiApplication::screens())
            .displayID(QGuiApplication::screens().at(screenIndex));
    }

    // The whole screen as the server shows it, once the overlay's latest
    // picture has reached it.
    QImage onScreen(RegionOverlay* overlay) {
        overlay->repaint();
        QCoreApplication::processEvents();
        // Window 0 stands for the whole screen, so the picture holds the overlay together with
        // what lies beneath it. RGB32 has no alpha, which lets pixels be compared as plain
        // colours.
        return overlay->overlayScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    }

    // The crosshair while a pick shows: 25 points at the scale, the hot spot
    // in its clear centre, the vertical line opaque above it.
    void expectCrosshairCursor(qreal scale) {
        const auto cursor = shownCursor(*x_);
        ASSERT_TRUE(cursor);
        // At scale one this is a 25 pixel square with the hot spot at (12, 12); at scale two it is
        // 50 pixels with the hot spot at (24, 24), and the line is probed 12 pixels higher, at
        // (24, 12).
        EXPECT_EQ(cursor->image.size(), QSize(qRound(25 * scale), qRound(25 * scale)));
        EXPECT_EQ(cursor->hotSpot, QPoint(qRound(12 * scale), qRound(12 * scale)));
        EXPECT_EQ(qAlpha(cursor->image.pixel(cursor->hotSpot)), 0) << "the centre is clear";
        EXPECT_EQ(qAlpha(cursor->image.pixel(cursor->hotSpot - QPoint(0, qRound(6 * scale)))), 255)
            << "the line above the hot spot";
    }

    // The order of these members matters. preferences_ is built from desktop_, and picker_ comes
    // after the service and the preferences it was given, so it is destroyed before them.
    const AppPreferences::DesktopScheme desktop_ = [] { return ColorScheme::light; };
    AppPreferences preferences_{desktop_};
    std::unique_ptr<X11ScreenCapture> service_;
    std::unique_ptr<X11Connection> x_;
    X11Input input_;
    std::unique_ptr<RegionPicker> picker_;
    int completions_ = 0;
    std::optional<RegionPicking::Selection> selection_;
};

// --- On the shared server's one screen -------------------------------------

TEST_F(RegionPickerOnScreenTest, TheCrosshairShowsWhilePickingAndTheCursorBeforeComesBackAfter) {
    // The pointer stays at this spot for the whole test, so the cursors before and after are read
    // over the same place.
    input_.moveTo(QPoint(500, 400));
    const auto before = shownCursor(*x_);
    ASSERT_TRUE(before);
    picker_->pick(false, RegionPicking::Confirmation::onRelease(), completion());
    ASSERT_TRUE(showing());
    expectCrosshairCursor(1);
    input_.tap(kEscapeKeysym);
    ASSERT_TRUE(finished());
    const auto after = shownCursor(*x_);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->image, before->image);
    EXPECT_EQ(after->hotSpot, before->hotSpot);
}

TEST_F(RegionPickerOnScreenTest, TheOptionsMenuClosesAloneAndTheOverlayTakesTheKeyboardBack) {
    input_.moveTo(QPoint(200, 200));
    picker_->pick(false, RegionPicking::Confirmation::explicitVerb(QStringLiteral("Start")), completion());
    ASSERT_TRUE(showing());
    RegionOverlay* overlay = overlayOn(0);
    ASSERT_TRUE(overlay);
    input_.drag(QPoint(300, 300), QPoint(700, 500));
    ASSERT_TRUE(spinUntil([&] { return overlay->model().held() == QRectF(300, 300, 400, 200); }))
        << "explicit mode holds the dragged rectangle";
    // The drag has ended but the pick has not, so the overlay must still hold the keyboard.
    EXPECT_FALSE(input_.keyboardIsFree());

    // The button's place is worked out from the held rectangle by the model itself, so the click
    // follows the bar wherever it is laid out. At scale one, points and server pixels are the
    // same.
    const QPointF options = overlay->model().barRects(*overlay->model().held()).options.center();
    input_.moveTo(options.toPoint());
    input_.press();
    input_.release();
    ASSERT_TRUE(spinUntil([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }));
    // The menu can be the active popup before the server has shown it. Waiting for its exposure
    // keeps the Escape below from arriving too early.
    ASSERT_TRUE(spinUntil([] { return QApplication::activePopupWidget()->windowHandle()->isExposed(); }));
    input_.tap(kEscapeKeysym);
    ASSERT_TRUE(spinUntil([] { return QApplication::activePopupWidget() == nullptr; })) << "Escape closes the menu";
    // Events still queued from the closing menu run first, so a completion they caused would be
    // counted by the next check.
    QCoreApplication::processEvents();
    EXPECT_EQ(completions_, 0) << "the overlay stays open after the menu";
    EXPECT_EQ(picker_->overlays().size(), 1u);
    EXPECT_FALSE(input_.keyboardIsFree()) << "the overlay took the keyboard back";

    // A click beside the open menu closes only the menu.
    input_.moveTo(options.toPoint());
    input_.press();
    input_.release();
    ASSERT_TRUE(spinUntil([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }));
    ASSERT_TRUE(spinUntil([] { return QApplication::activePopupWidget()->windowHandle()->isExposed(); }));
    input_.moveTo(QPoint(100, 100));
    input_.press();
    input_.release();
    ASSERT_TRUE(spinUntil([] { return QApplication::activePopupWidget() == nullptr; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(completions_, 0);
    // The click at (100, 100) lies outside the held rectangle. Had it also started a new selection
    // on the overlay, the rectangle would have changed.
    EXPECT_EQ(overlay->model().held(), QRectF(300, 300, 400, 200));
    EXPECT_FALSE(input_.keyboardIsFree());

    input_.tap(kEscapeKeysym);
    ASSERT_TRUE(finished()) << "a second Escape reaches the overlay";
    EXPECT_FALSE(selection_);
    EXPECT_TRUE(input_.keyboardIsFree()) << "the grab ends with the pick";
}

// --- Two monitors, set before the child process connects -------------------

TEST(RegionPickerOnScreen, TwoMonitorsAreBothCoveredAndXTestInputEndsThePick) {
    // The two halves of a 1920 by 1080 desktop, side by side, meet at x = 960. The object stays in
    // scope until the child has ended, so the layout holds for the whole child run.
    const ScopedMonitors monitors({{QStringLiteral("ORLUNE-LEFT"), QRect(0, 0, 960, 1080), QStringLiteral("screen")},
                                   {QStringLiteral("ORLUNE-RIGHT"), QRect(960, 0, 960, 1080), QStringLiteral("none")}});
    ASSERT_TRUE(monitors.ok());
    const ChildRun child = runChildTests(QStringLiteral("RegionPickerTwoMonitors.*"));
    EXPECT_EQ(child.exitCode, 0) << child.output.toStdString();
    // The exit code alone is not enough: a run whose filter matches nothing, or whose tests are
    // skipped, also ends with 0.
    EXPECT_TRUE(child.output.contains(QStringLiteral("[  PASSED  ] 2 tests"))) << child.output.toStdString();
}

class RegionPickerTwoMonitors : public RegionPickerOnScreenTest {
protected:
    void SetUp() override {
        // The DISABLED_ prefix keeps these tests out of an ordinary run. If disabled tests are
        // asked for directly, this skip stops them, since the parent's monitor layout would not be
        // in place.
        if (!isChildRun()) GTEST_SKIP() << "runs inside the two-monitor test";
        RegionPickerOnScreenTest::SetUp();
        ASSERT_EQ(QGuiApplication::screens().size(), 2);
    }
};

TEST_F(RegionPickerTwoMonitors, DISABLED_OverlaysCoverBothAndEscapeThroughTheGrabCancels) {
    // x = 1400 is past the border at 960, so the pointer is on the right monitor and the overlay
    // with index 1 is the one expected to take the keyboard.
    input_.moveTo(QPoint(1400, 500));
    picker_->pick(false, RegionPicking::Confirmation::onRelease(), completion());
    ASSERT_TRUE(showing());
    for (int index = 0; index < 2; ++index) {
        RegionOverlay* overlay = overlayOn(index);
        ASSERT_TRUE(overlay) << index;
        const auto window = static_cast<xcb_window_t>(overlay->winId());
        // At scale one the server's pixels equal Qt's points, so the two rectangles can be
        // compared directly; the right overlay must be at (960, 0) with size 960 by 1080.
        EXPECT_EQ(serverGeometry(*x_, window), QGuiApplication::screens().at(index)->geometry()) << index;
        EXPECT_TRUE(overrideRedirect(*x_, window)) << index;
    }
    EXPECT_EQ(QWidget::keyboardGrabber(), overlayOn(1)) << "the overlay under the pointer";
    EXPECT_FALSE(input_.keyboardIsFree());
    input_.tap(kEscapeKeysym);
    ASSERT_TRUE(finished());
    EXPECT_FALSE(selection_);
    EXPECT_TRUE(input_.keyboardIsFree());
}

TEST_F(RegionPickerTwoMonitors, DISABLED_AReleasedDragFinishesWithItsDisplayAndAPickCanCrossIntoTheNext) {
    // Frozen: the still is the right monitor's whole picture.
    picker_->pick(true, RegionPicking::Confirmation::onRelease(), completion());
    ASSERT_TRUE(showing());
    input_.drag(QPoint(1100, 200), QPoint(1300, 350));
    ASSERT_TRUE(finished());
    ASSERT_TRUE(selection_);
    // The rectangle is measured from its own screen's corner: 1100 - 960 = 140 across and 200
    // down, with a width of 1300 - 1100 = 200 and a height of 350 - 200 = 150.
    EXPECT_EQ(selection_->rect, QRectF(140, 200, 200, 150));
    EXPECT_EQ(selection_->displayID, displayOf(1));
    ASSERT_TRUE(selection_->still);
    EXPECT_EQ(selection_->still->size(), QSize(960, 1080));

    // A drag pressed on the left monitor keeps going to its overlay across
    // the border, and the rectangle is not cut there.
    completions_ = 0;
    // finished() waits for a count of one, so the count starts again, and the first selection is
    // dropped so that it cannot pass for the second.
    selection_.reset();
    picker_->pick(false, RegionPicking::Confirmation::onRelease(), completion());
    ASSERT_TRUE(showing());
    input_.drag(QPoint(900, 100), QPoint(1000, 160));
    ASSERT_TRUE(finished());
    ASSERT_TRUE(selection_);
    // The drag runs from x = 900 to 1000, 60 points on the left monitor and 40 on the right, and
    // the full width of 100 is kept under the left display's number.
    EXPECT_EQ(selection_->rect, QRectF(900, 100, 100, 60));
    EXPECT_EQ(selection_->displayID, displayOf(0));
    EXPECT_FALSE(selection_->still) << "a live pick has no still";
}

// --- Scale two: what a person sees ------------------------------------------

TEST(RegionPickerOnScreen, AtScaleTwoTheHeldSelectionAndTheCrosshairAreDrawnForAPerson) {
    QProcessEnvironment extra;
    // Qt reads the scale factor as the application starts, so it cannot be changed in this process
    // and needs a child.
    extra.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    const ChildRun child = runChildTests(QStringLiteral("RegionPickerScaleTwo.*"), extra);
    EXPECT_EQ(child.exitCode, 0) << child.output.toStdString();
    EXPECT_TRUE(child.output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << child.output.toStdString();
}

class RegionPickerScaleTwo : public RegionPickerOnScreenTest {
protected:
    void SetUp() override {
        if (!isChildRun()) GTEST_SKIP() << "runs inside the scale-two test";
        RegionPickerOnScreenTest::SetUp();
        ASSERT_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), 2);
    }
};

TEST_F(RegionPickerScaleTwo, DISABLED_TheHeldSelectionAndTheCrosshair) {
    // Something to pick from: two coloured windows on the grey desktop.
    X11Scene scene;
    // These rectangles are in server pixels. At scale two the blue window covers points 100 to 550
    // across and 80 to 380 down, and the probes for blue below fall inside it.
    scene.addWindow({QRect(200, 160, 900, 600), QColor(40, 90, 200), QStringLiteral("Blue"), QStringLiteral("App")});
    scene.addWindow({QRect(1000, 500, 700, 450), QColor(250, 200, 40), QStringLiteral("Yellow"), QStringLiteral("App")});
    const QColor blue(40, 90, 200);

    picker_->pick(false, RegionPicking::Confirmation::explicitVerb(QStringLiteral("Start")), completion());
    ASSERT_TRUE(showing());
    RegionOverlay* overlay = overlayOn(0);
    ASSERT_TRUE(overlay);
    expectCrosshairCursor(2);

    // 100 × 50 points, 200 × 100 pixels.
    input_.drag(pixels({200, 150}), pixels({300, 200}));
    const QRectF held(200, 150, 100, 50);
    ASSERT_TRUE(spinUntil([&] { return overlay->model().held() == held; }));
    // (700, 100) is well away from the selection and from the points probed below.
    input_.moveTo(pixels({700, 100}));
    const QImage selection = onScreen(overlay);
    selection.save(buildFile(QStringLiteral("region-overlay-selection.png")));
    // The picture is in pixels while the model speaks in points, so each probe goes through
    // pixels(): point (250, 175) is read at pixel (500, 350).
    EXPECT_EQ(selection.size(), QSize(1920, 1080));
    EXPECT_EQ(QColor(selection.pixel(pixels({250, 175}))), blue) << "inside the selection: as it is";
    // y = 120 is above the selection's top edge at 150 but still over the blue window, so the
    // dimming is the only difference. Blue must fall from 200 to below 140 without reaching black.
    const QColor dimmed(selection.pixel(pixels({250, 120})));
    EXPECT_LT(dimmed.blue(), blue.blue() * 0.7) << "around it: darkened";
    EXPECT_GT(dimmed.blue(), 0);
    const auto bars = overlay->model().barRects(held);
    // Twelve points in from the left edge, at mid height, the probe meets the button's fill and
    // not its word.
    const QColor verb(selection.pixel(pixels({bars.start.left() + 12, bars.start.center().y()})));
    EXPECT_GT(verb.red(), 240) << "the verb button is yellow";
    EXPECT_GT(verb.green(), 200);
    EXPECT_LT(verb.blue(), 60);
    // The labels stay inside their buttons: no text on the bar left of
    // "Cancel", nor where "Cancel" ends and "Options" begins.
    const auto textBetween = [&](qreal fromX, qreal toX) {
        // Scans a band 12 points high around the middle of the buttons in half-point steps, which
        // are single pixels at scale two. The bar is dark, so a lightness above 120 of 255 counts
        // as text.
        for (qreal y = bars.cancel.center().y() - 6; y <= bars.cancel.center().y() + 6; y += 0.5) {
            for (qreal x = fromX; x <= toX; x += 0.5) {
                if (QColor(selection.pixel(pixels({x, y}))).lightness() > 120) return true;
            }
        }
        return false;
    };
    EXPECT_FALSE(textBetween(bars.bar.left() + 2, bars.cancel.left() + 3)) << "at the left end of Cancel";
    // The range reaches three points into both buttons, so a label that merely touches its
    // button's edge is caught as well.
    EXPECT_FALSE(textBetween(bars.cancel.right() - 3, bars.options.left() + 3)) << "between Cancel and Options";
    const QPointF grip = RegionSelectionModel::handles(held).front().second.center();
    EXPECT_EQ(QColor(selection.pixel(pixels(grip))), QColor(Qt::white)) << "a grip";
    input_.tap(kEscapeKeysym);
    ASSERT_TRUE(finished());

    completions_ = 0;
    picker_->pick(false, RegionPicking::Confirmation::onRelease(), completion());
    ASSERT_TRUE(showing());
    // The first pick's overlay has gone with that pick, so the old pointer must not be used again.
    overlay = overlayOn(0);
    input_.moveTo(pixels({300, 200}));
    // The lines follow the pointer known to the model, so the picture is taken only after the move
    // has arrived there.
    ASSERT_TRUE(spinUntil([&] { return overlay->model().pointer() == QPointF(300, 200); }));
    const QImage crosshair = onScreen(overlay);
    crosshair.save(buildFile(QStringLiteral("region-overlay-crosshair.png")));
    // This point has the pointer's x but lies 300 points below it, past the blue window's lower
    // edge at 380. Over the grey desktop a bright pixel can come only from the line.
    const QColor line(crosshair.pixel(pixels({300, 500})));
    EXPECT_GT(line.red(), 220) << "the vertical line through the pointer";
    EXPECT_GT(line.green(), 220);
    // (250, 300) lies on neither line, as these run through x = 300 and y = 200, so the window's
    // exact colour must show.
    EXPECT_EQ(QColor(crosshair.pixel(pixels({250, 300}))), blue) << "nothing dims the screen while nothing is drawn";
    input_.tap(kEscapeKeysym);
    ASSERT_TRUE(finished());
}

}  // namespace
