/*
 * Maps a horizontal pointer position to a zoom between the first and the last stop, and draws it
 * as an indicator over ticks with a readout below. The state owns the zoom: presses and drags
 * write it through setZoomAt(), and its change signal moves the indicator. position() and zoomAt()
 * undo each other within the track, so the indicator settles under the pointer. The first stop has
 * to be the lowest and the last the highest; with no stops the indicator rests at 0 and the mouse
 * changes nothing.
 */
#include "camera_ui/controls/focal_dial.h"

#include "core/orlune_state.h"
#include "ui/animated_value.h"
#include "ui/painting/glass_painter.h"
#include "ui/painting/palette.h"

#include <QFontMetricsF>
#include <QLineF>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr double kSpacing = 7;
constexpr double kPaddingY = 10;
constexpr double kCornerRadius = 18;
constexpr double kBackgroundOpacity = 0.45;
constexpr int kMajorEvery = 15;
constexpr double kIndicatorWidth = 2.5;

}  // namespace

FocalDial::FocalDial(OrluneState& state, std::vector<double> stops, QWidget* parent)
    : QWidget(parent), state_(state), stops_(std::move(stops)), indicator_(new AnimatedValue(0, this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(tr("Zoom dial"));
    indicator_->setImmediately(position());
    connect(&state_, &OrluneState::zoomChanged, this, &FocalDial::zoomChanged);
    connect(indicator_, &AnimatedValue::changed, this, qOverload<>(&QWidget::update));
}

double FocalDial::position(double zoom, double first, double last) {
    // Guards the division when there is a single stop or an empty range. Otherwise, with stops
    // from 1 to 5, a zoom of 2 gives (2 - 1) / 4 = 0.25.
    if (last <= first) return 0;
    return std::clamp((zoom - first) / (last - first), 0.0, 1.0);
}

double FocalDial::position() const {
    if (stops_.empty()) return 0;
    return position(state_.zoom(), stops_.front(), stops_.back());
}

double FocalDial::zoomAt(double x, double trackWidth, double first, double last) {
    // On a track 200 wide, a point 50 past the side padding gives t = 0.25, which between 1 and 5
    // is a zoom of 2. The clamp holds a drag beyond either end at that end. The width must be
    // above 0, which setZoomAt() checks.
    const double t = std::clamp((x - kSidePadding) / trackWidth, 0.0, 1.0);
    return first + (last - first) * t;
}

QString FocalDial::readout(double zoom) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", zoom);
    // The multiplication sign is added by its code point, so a zoom of 2 reads "2.0×".
    return QString::fromLatin1(text) + QChar(0x00D7);
}

double FocalDial::indicatorPosition() const { return indicator_->value(); }

QFont FocalDial::readoutFont() const {
    QFont font = QWidget::font();
    font.setPixelSize(13);
    font.setWeight(QFont::DemiBold);
    return font;
}

QSize FocalDial::sizeHint() const {
    const QFontMetricsF metrics(readoutFont());
    return QSizeF(kInitialTrackWidth + 2 * kSidePadding, kTrackHeight + kSpacing + metrics.height() + 2 * kPaddingY)
        .toSize();
}

void FocalDial::zoomChanged() {
    indicator_->animateTo(position(), Timing::spring(0.16, 0.85));
    // The readout shows the state's zoom at once, while the indicator is still on its way.
    update();
}

void FocalDial::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    trackWidth_ = width() - 2 * kSidePadding;
    // Jumps to the current zoom, so the dial does not open in the middle of an old movement.
    indicator_->setImmediately(position());
}

void FocalDial::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    trackWidth_ = width() - 2 * kSidePadding;
}

void FocalDial::setZoomAt(double x) {
    if (trackWidth_ <= 0 || stops_.empty()) return;
    state_.setZoom(zoomAt(x, trackWidth_, stops_.front(), stops_.back()));
}

void FocalDial::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // A press acts at once, before any movement.
    pressAt_ = event->position();
    moved_ = false;
    setZoomAt(event->position().x());
}

void FocalDial::mouseMoveEvent(QMouseEvent* event) {
    if (!pressAt_) return;
    // Once set, this stays until the next press, so a drag that returns to its starting point does
    // not end as a click.
    if (QLineF(*pressAt_, event->position()).length() >= kClickDistance) moved_ = true;
    setZoomAt(event->position().x());
}

void FocalDial::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressAt_) return;
    const bool click = !moved_ && QLineF(*pressAt_, event->position()).length() < kClickDistance;
    // The press is over before clicked() goes out, so a slot finds the dial at rest. The zoom has
    // already changed by then, as the press itself set it.
    pressAt_.reset();
    if (click) Q_EMIT clicked();
}

void FocalDial::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(GlassPainter::roundedPath(QRectF(rect()), kCornerRadius), QColor::fromRgbF(0, 0, 0, kBackgroundOpacity));

    const QRectF track(kSidePadding, kPaddingY, std::max(0.0, width() - 2 * kSidePadding), kTrackHeight);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < kTicks; ++i) {
        const bool major = i % kMajorEvery == 0;
        const double tickWidth = major ? 1.6 : 1;
        const double tickHeight = major ? 15 : 8;
        // Spread evenly over the whole width: the first at the left edge, the last at the right.
        const double x = track.left() + (track.width() - tickWidth) * i / (kTicks - 1);
        const QRectF tick(x, track.center().y() - tickHeight / 2, tickWidth, tickHeight);
        painter.setBrush(QColor::fromRgbF(1, 1, 1, major ? 0.75 : 0.28));
        painter.drawRoundedRect(tick, tickWidth / 2, tickWidth / 2);
    }

    const QColor accent = Palette::accent();
    // Half the bar's width is taken off to centre it on the value, so at 0 it reaches 1.25 pixels
    // past the track's left edge.
    const double indicatorX = track.left() + indicator_->value() * track.width() - kIndicatorWidth / 2;
    const QRectF indicator(indicatorX, track.top(), kIndicatorWidth, kTrackHeight);
    QColor glow = accent;
    // Four translucent shapes, the widest first, make a soft glow: each has an alpha of 0.1, and
    // where all four overlap they add up to 1 - 0.9^4, about 0.34. The corner radius is half the
    // grown width, as in (2.5 + 2 * 4) / 2 = 5.25 for the widest.
    for (int ring = 4; ring >= 1; --ring) {
        glow.setAlphaF(0.5f * 0.2f);
        painter.setBrush(glow);
        painter.drawRoundedRect(indicator.adjusted(-ring, -ring / 2.0, ring, ring / 2.0), ring + 1.25, ring + 1.25);
    }
    painter.setBrush(accent);
    painter.drawRoundedRect(indicator, kIndicatorWidth / 2, kIndicatorWidth / 2);

    const QFont font = readoutFont();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(accent);
    painter.drawText(QRectF(0, track.bottom() + kSpacing, width(), metrics.height()), Qt::AlignHCenter | Qt::AlignTop,
                     readout(state_.zoom()));
}
