/*
 * Drives the shutter with synthetic mouse events and checks which signal comes out, then checks
 * its spoken label and its drawn pixels. The press table runs one gesture per row through send(),
 * which delivers events synchronously, so the counters can be read straight after each call. A
 * press must come first, then moves, then the release, since the outcome is settled by how far the
 * pointer went in between. ShutterGesture is also driven on its own, without a widget, to pin down
 * how a slide and the following press relate.
 */
#include "camera_ui/controls/shutter_button.h"
#include "camera_ui/controls/shutter_gesture.h"
#include "core/time_scale.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <vector>

namespace {

// A press at the button's centre, moves to these horizontal offsets, then a release.
struct PressCase {
    const char* name;
    CaptureMode mode;
    // Offsets are measured from the centre, not from the previous move: {20, 48} ends 48 to the
    // right, not 68.
    std::vector<double> moves;
    int triggers;
    int slides;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in place of the
// struct's raw bytes.
void PrintTo(const PressCase& row, std::ostream* out) { *out << row.name; }

class ShutterPress : public ::testing::TestWithParam<PressCase> {};

// For a release, pass Qt::NoButton as buttons: Qt reports the buttons still held after the event,
// while the button that changed stays the left one.
void send(QWidget& widget, QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, widget.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

// The slide needs more than 48 to the right in a photo mode: 48 still triggers on release, 49
// slides and the release then triggers nothing. Crossing the limit again in one press (60, 10, 70,
// -5, 90) adds no second slide. Leftward drags and the video modes trigger however long the drag.
const std::vector<PressCase> kPressCases{
    {"ClickInPhoto", CaptureMode::photo, {}, 1, 0},
    {"Drag48InPhoto", CaptureMode::photo, {20, 48}, 1, 0},
    {"Drag49InPhoto", CaptureMode::photo, {20, 49}, 0, 1},
    {"BackAndForthPast48", CaptureMode::portrait, {60, 10, 70, -5, 90}, 0, 1},
    {"LeftwardDrag", CaptureMode::photo, {-120}, 1, 0},
    {"LongDragInVideo", CaptureMode::video, {200}, 1, 0},
    {"LongDragInTimeLapse", CaptureMode::timeLapse, {200}, 1, 0},
    {"LongDragInCinematic", CaptureMode::cinematic, {200}, 1, 0},
};

TEST_P(ShutterPress, GestureCallsActionOnReleaseOrSlidesOnce) {
    const PressCase& row = GetParam();
    ScopedTimeScale instant(0);
    ShutterButton button;
    button.setMode(row.mode);
    int triggers = 0;
    int slides = 0;
    QObject::connect(&button, &ShutterButton::triggered, [&] { ++triggers; });
    QObject::connect(&button, &ShutterButton::slidToRecord, [&] { ++slides; });

    const QPointF centre = QRectF(button.rect()).center();
    send(button, QEvent::MouseButtonPress, centre, Qt::LeftButton);
    EXPECT_TRUE(button.isPressed());
    EXPECT_EQ(triggers, 0) << "never on press";
    for (double dx : row.moves) send(button, QEvent::MouseMove, centre + QPointF(dx, 0), Qt::LeftButton);
    EXPECT_EQ(slides, row.slides) << "a slide is reported while the pointer is down";
    // Released where the last move ended, so the release itself adds no travel that could cross
    // the limit.
    const QPointF end = centre + QPointF(row.moves.empty() ? 0 : row.moves.back(), 0);
    send(button, QEvent::MouseButtonRelease, end, Qt::NoButton);

    EXPECT_FALSE(button.isPressed());
    EXPECT_EQ(triggers, row.triggers);
    // Counted again after the release, which must not report the slide a second time.
    EXPECT_EQ(slides, row.slides);
}

// The row names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Table, ShutterPress, ::testing::ValuesIn(kPressCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ShutterGesture, ASlideWithoutHandlerStillSwallowsTheReleaseAndTheNextPressStartsAfresh) {
    ShutterGesture gesture;
    EXPECT_EQ(gesture.change(CaptureMode::photo, 0), ShutterGesture::Outcome::nothing);
    EXPECT_EQ(gesture.change(CaptureMode::photo, 49), ShutterGesture::Outcome::slideToRecord);
    // end() both withholds the trigger after a slide and clears the slid state, which lets the
    // next press trigger.
    EXPECT_EQ(gesture.end(), ShutterGesture::Outcome::nothing);
    EXPECT_FALSE(gesture.hasSlidToRecord());

    EXPECT_EQ(gesture.change(CaptureMode::photo, 0), ShutterGesture::Outcome::nothing);
    EXPECT_EQ(gesture.end(), ShutterGesture::Outcome::trigger);

    // The same through the widget, with slidToRecord left unconnected: the release stays silent
    // whether or not anyone listens for the slide.
    ShutterButton button;
    int triggers = 0;
    QObject::connect(&button, &ShutterButton::triggered, [&] { ++triggers; });
    const QPointF centre = QRectF(button.rect()).center();
    send(button, QEvent::MouseButtonPress, centre, Qt::LeftButton);
    send(button, QEvent::MouseMove, centre + QPointF(60, 0), Qt::LeftButton);
    send(button, QEvent::MouseButtonRelease, centre + QPointF(60, 0), Qt::NoButton);
    EXPECT_EQ(triggers, 0);
}

TEST(ShutterButton, PressesOutsideTheCircleOrOnADisabledShutterDoNothing) {
    ShutterButton button;
    int triggers = 0;
    QObject::connect(&button, &ShutterButton::triggered, [&] { ++triggers; });

    send(button, QEvent::MouseButtonPress, QPointF(1, 1), Qt::LeftButton);  // a corner, outside the ring
    send(button, QEvent::MouseButtonRelease, QPointF(1, 1), Qt::NoButton);
    EXPECT_EQ(triggers, 0);

    // A shutter disabled mid-press (the coordinator became busy) drops the press.
    const QPointF centre = QRectF(button.rect()).center();
    send(button, QEvent::MouseButtonPress, centre, Qt::LeftButton);
    // Enabled again before the release, so the missing trigger shows that the press was forgotten,
    // not merely that a disabled widget ignores the mouse.
    button.setEnabled(false);
    button.setEnabled(true);
    send(button, QEvent::MouseButtonRelease, centre, Qt::NoButton);
    EXPECT_EQ(triggers, 0);
}

TEST(ShutterButton, AccessibilityLabelFollowsModeAndRecording) {
    // The recording flag has no effect on the label in a photo mode; only the video modes switch
    // between start and stop.
    EXPECT_EQ(ShutterButton::accessibilityLabel(CaptureMode::portrait, true), "Take photo");
    EXPECT_EQ(ShutterButton::accessibilityLabel(CaptureMode::photo, false), "Take photo");
    EXPECT_EQ(ShutterButton::accessibilityLabel(CaptureMode::cinematic, true), "Stop recording");
    EXPECT_EQ(ShutterButton::accessibilityLabel(CaptureMode::sloMo, false), "Start recording");

    ShutterButton button;
    button.setMode(CaptureMode::video);
    button.setRecording(true);
    EXPECT_EQ(button.accessibleName(), "Stop recording");
}

// The drawing: a white disc in photo, shrinking while pressed; a red disc in
// video that becomes a small square while recording.
TEST(ShutterButton, DrawsTheDiscOfTheModeAndTheRecordingSquare) {
    ScopedTimeScale instant(0);
    ShutterButton button;
    const QPoint centre = button.rect().center();
    // Grabs anew on each call, so the pixel shows the button's present state.
    const auto colourAt = [&button](QPoint at) { return button.grab().toImage().pixelColor(at); };

    EXPECT_EQ(colourAt(centre + QPoint(31, 0)), QColor(Qt::white)) << "68-point white disc";
    const QPointF middle = QRectF(button.rect()).center();
    send(button, QEvent::MouseButtonPress, middle, Qt::LeftButton);
    // Radius 34 at rest and 30 pressed: a point 32 out lies on the resting disc but beyond the
    // pressed one.
    EXPECT_NE(colourAt(centre + QPoint(32, 0)), QColor(Qt::white)) << "60-point disc while pressed";
    send(button, QEvent::MouseButtonRelease, middle, Qt::NoButton);

    button.setMode(CaptureMode::video);
    EXPECT_GT(colourAt(centre + QPoint(30, 0)).red(), 200);
    // Low green tells the red disc from the white one, whose red is high too.
    EXPECT_LT(colourAt(centre + QPoint(30, 0)).green(), 100);
    button.setRecording(true);
    // The square reaches 15 from the centre, so 10 falls inside it and 30 outside.
    EXPECT_GT(colourAt(centre + QPoint(10, 0)).red(), 200);
    EXPECT_LT(colourAt(centre + QPoint(30, 0)).red(), 100) << "the 30-point square leaves the disc's edge dark";
}

}  // namespace
