/*
 * Turns mouse input into two signals and paints the shutter. The mouse handlers feed gesture_, and
 * run() emits the signal that belongs to its outcome. pressChanged() then aims press_ at the
 * gesture's state, as setRecording() aims recording_ at the owner's flag. Both animated values
 * repaint the widget when they change, so paintEvent takes its sizes from their current values and
 * its look from the mode and the enabled state.
 */
#include "camera_ui/controls/shutter_button.h"

#include "ui/animated_value.h"
#include "ui/painting/palette.h"
#include "ui/painting/symbol_icons.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr double kRingWidth = 4;
constexpr double kRingOpacity = 0.92;
// A shade along both edges of the white ring, so that it stands out from a
// white wall as it does from a dark room; over a dark scene it is lost in it.
constexpr double kEdgeWidth = 2;
constexpr double kEdgeOpacity = 0.55;
constexpr double kDisc = 68;
constexpr double kDiscPressed = 60;
constexpr double kSquare = 30;
constexpr double kSquareRadius = 6;
constexpr double kPressedScale = 0.92;
constexpr double kAccentRingWidth = 3;
constexpr double kHintOffset = 46;
constexpr double kHintPointSize = 10;
constexpr double kHintOpacity = 0.55;
constexpr double kDisabledOpacity = 0.5;

// `t` is not clamped, so a value past 1 goes past `to`: lerp(1, 0.92, 1.1) gives 0.912.
double lerp(double from, double to, double t) { return from + (to - from) * t; }

}  // namespace

ShutterButton::ShutterButton(QWidget* parent)
    : QWidget(parent), press_(new AnimatedValue(0, this)), recording_(new AnimatedValue(0, this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(sizeHint());
    connect(press_, &AnimatedValue::changed, this, qOverload<>(&QWidget::update));
    connect(recording_, &AnimatedValue::changed, this, qOverload<>(&QWidget::update));
    // setMode and setRecording return early on an unchanged value, so the label for the default
    // state has to be set here.
    updateLabel();
}

QSize ShutterButton::sizeHint() const {
    // Room for the accent ring that shows 5 points outside the 86-point ring.
    return QSize(static_cast<int>(kPressRingDiameter), static_cast<int>(kPressRingDiameter));
}

QString ShutterButton::accessibilityLabel(CaptureMode mode, bool isRecording) {
    if (mode == CaptureMode::photo || mode == CaptureMode::portrait) return tr("Take photo");
    return isRecording ? tr("Stop recording") : tr("Start recording");
}

void ShutterButton::setMode(CaptureMode mode) {
    if (mode_ == mode) return;
    mode_ = mode;
    updateLabel();
    update();
}

void ShutterButton::setRecording(bool recording) {
    if (isRecording_ == recording) return;
    isRecording_ = recording;
    // The value also moves in the still modes, where it is not painted; a later switch to a movie
    // mode then finds the right shape. The animation brings the repaint, so there is no update()
    // here.
    recording_->animateTo(recording ? 1 : 0, Timing::spring(0.26, 0.6));
    updateLabel();
}

bool ShutterButton::isStillMode() const { return mode_ == CaptureMode::photo || mode_ == CaptureMode::portrait; }

// Only the circle of radius 43 counts, not the corners or the margin kept for the accent ring. An
// offset of (30, 30) gives 1800 against 1849 and hits; (31, 31) gives 1922 and misses.
bool ShutterButton::hitsButton(QPointF point) const {
    const QPointF centre = QRectF(rect()).center();
    const QPointF offset = point - centre;
    const double radius = kRingDiameter / 2;
    return offset.x() * offset.x() + offset.y() * offset.y() <= radius * radius;
}

void ShutterButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || gesture_.isPressed() || !hitsButton(event->position())) {
        event->ignore();
        return;
    }
    pressPoint_ = event->position();
    // A distance of 0 cannot pass the slide threshold, so this step only marks the gesture as
    // pressed. Later moves are measured from pressPoint_.
    run(gesture_.change(mode_, 0));
    pressChanged();
}

void ShutterButton::mouseMoveEvent(QMouseEvent* event) {
    if (!gesture_.isPressed()) return;
    // Only the horizontal distance counts. Qt keeps sending moves here while the button is held,
    // also from outside the widget, so a long slide is not cut off at its edge.
    run(gesture_.change(mode_, event->position().x() - pressPoint_.x()));
}

void ShutterButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !gesture_.isPressed()) return;
    // The gesture ends before the signal goes out, so a slot of `triggered` already finds
    // isPressed() false. The release point is not tested: letting go outside the ring still
    // triggers.
    const ShutterGesture::Outcome outcome = gesture_.end();
    pressChanged();
    run(outcome);
}

void ShutterButton::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::EnabledChange) return;
    // A shutter disabled mid-press ends the press without calling anything.
    if (!isEnabled() && gesture_.isPressed()) {
        // A fresh gesture instead of end(), which could return `trigger`. The release that follows
        // finds no press and does nothing.
        gesture_ = ShutterGesture();
        pressChanged();
    }
    update();
}

void ShutterButton::run(ShutterGesture::Outcome outcome) {
    switch (outcome) {
    case ShutterGesture::Outcome::nothing:
        return;
    case ShutterGesture::Outcome::slideToRecord:
        Q_EMIT slidToRecord();
        return;
    case ShutterGesture::Outcome::trigger:
        Q_EMIT triggered();
        return;
    }
}

void ShutterButton::pressChanged() {
    press_->animateTo(gesture_.isPressed() ? 1 : 0, Timing::spring(0.18, 0.6));
}

void ShutterButton::updateLabel() { setAccessibleName(accessibilityLabel(mode_, isRecording_)); }

void ShutterButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!isEnabled()) painter.setOpacity(kDisabledOpacity);

    const double pressed = press_->value();
    const bool stillPress = isStillMode() && pressed > 0;
    const QPointF centre = QRectF(rect()).center();
    painter.translate(centre);

    // The accent ring around a press in the still modes, outside the scale.
    if (stillPress) {
        painter.save();
        const double scale = lerp(0.9, 1.0, pressed);
        // Multiplied into the present opacity, so that a disabled shutter stays dimmed: 0.5 at
        // half a press gives 0.25.
        painter.setOpacity(painter.opacity() * pressed);
        painter.scale(scale, scale);
        painter.setPen(QPen(Palette::accent(), kAccentRingWidth));
        // (96 - 3) / 2 = 46.5, so at full scale the outer edge of the stroke lies at 48, the edge
        // of the widget.
        const double r = (kPressRingDiameter - kAccentRingWidth) / 2;
        painter.drawEllipse(QPointF(0, 0), r, r);
        painter.restore();
    }

    const double scale = lerp(1.0, kPressedScale, pressed);
    painter.scale(scale, scale);

    // The outer ring, stroked inside the 86-point circle, between its edges.
    painter.setBrush(Qt::NoBrush);
    // (86 - 4) / 2 = 41, so the white stroke covers the radii 39 to 43.
    const double ringRadius = (kRingDiameter - kRingWidth) / 2;
    painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, kEdgeOpacity), kEdgeWidth));
    // The shades are centred at 41 + 3 = 44 and 41 - 3 = 38. Each is 2 wide, so they cover 43 to
    // 45 and 37 to 39 and touch the white ring without lying under it.
    for (const double edge : {ringRadius + (kRingWidth + kEdgeWidth) / 2, ringRadius - (kRingWidth + kEdgeWidth) / 2})
        painter.drawEllipse(QPointF(0, 0), edge, edge);
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, kRingOpacity), kRingWidth));
    painter.drawEllipse(QPointF(0, 0), ringRadius, ringRadius);

    painter.setPen(Qt::NoPen);
    if (isStillMode()) {
        // The radius goes from 34 to 30, and the press scale comes on top: 30 * 0.92 = 27.6 at
        // full press.
        const double disc = lerp(kDisc, kDiscPressed, pressed) / 2;
        painter.setBrush(Palette::shutter());
        painter.drawEllipse(QPointF(0, 0), disc, disc);

        if (pressed > 0) {
            painter.save();
            painter.setOpacity(painter.opacity() * pressed);
            const int box = SymbolIcons::glyphBox(kHintPointSize);
            const QColor hint = QColor::fromRgbF(0, 0, 0, kHintOpacity);
            const QPixmap chevron = SymbolIcons::tinted(QStringLiteral("chevron.right"), QSize(box, box), hint,
                                                        devicePixelRatioF());
            const QPixmap video = SymbolIcons::tinted(QStringLiteral("video.fill"), QSize(box, box), hint,
                                                      devicePixelRatioF());
            const double rowWidth = 2.0 * box + 2;
            // The two glyphs, 2 points apart, are centred 46 points to the right of the middle.
            // The press scale is still in force and draws them in to about 42.3.
            const QPointF topLeft(kHintOffset - rowWidth / 2, -box / 2.0);
            painter.drawPixmap(topLeft, chevron);
            painter.drawPixmap(topLeft + QPointF(box + 2, 0), video);
            painter.restore();
        }
    } else {
        const double t = recording_->value();
        const double side = lerp(kDisc, kSquare, t);
        // At 0 the radius is half the side, 34 of 68, which makes a circle; halfway the side is 49
        // and the radius 20; at 1 they are 30 and 6.
        const double radius = lerp(kDisc / 2, kSquareRadius, t);
        painter.setBrush(Palette::recording());
        painter.drawRoundedRect(QRectF(-side / 2, -side / 2, side, side), radius, radius);
    }
}
