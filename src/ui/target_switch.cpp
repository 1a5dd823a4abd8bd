/*
 * Draws a capsule of equal segments with a highlight that slides between them. A click only emits
 * segmentClicked; the highlight moves when setSelected is called. Its place is thumb_, a
 * fractional segment index that the animation writes through the thumb property and paintEvent
 * turns into pixels.
 */
#include "ui/target_switch.h"

#include "core/time_scale.h"
#include "ui/palette.h"

#include <QMouseEvent>
#include <QPainter>

// The animation finds its property by name, so "thumb" must match the Q_PROPERTY declaration.
TargetSwitch::TargetSwitch(const QStringList& titles, QWidget* parent)
    : QWidget(parent), titles_(titles), slide_(this, "thumb") {
    setCursor(Qt::PointingHandCursor);
    QFont font = this->font();
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    setFont(font);
    // The spring of the segment tap, close to its response and damping.
    slide_.setEasingCurve(QEasingCurve(QEasingCurve::OutBack));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The 6 makes up for the inset of 3 that segmentRect takes off at the top and bottom.
QSize TargetSwitch::sizeHint() const { return {320, QFontMetrics(font()).height() + 16 + 6}; }

QRect TargetSwitch::segmentRect(int segment) const {
    const QRect inner = rect().adjusted(3, 3, -3, -3);
    const int count = std::max<int>(1, int(titles_.size()));
    const int width = inner.width() / count;
    // The last segment takes what integer division leaves over: a widget 321 wide has 315 inside,
    // so two segments get 157 and 158. Counting at least one segment avoids dividing by zero.
    return {inner.left() + segment * width, inner.top(), segment == count - 1 ? inner.right() - inner.left() - segment * width + 1 : width,
            inner.height()};
}

void TargetSwitch::setSelected(int segment, bool animated) {
    const bool appearing = selected_ < 0;
    selected_ = segment;
    slide_.stop();
    const int duration = TimeScale::milliseconds(0.32);
    // With no earlier highlight there is nowhere to slide from, so the thumb jumps. A negative
    // segment parks it at 0, where paintEvent leaves it undrawn.
    if (!animated || appearing || segment < 0 || duration <= 0) {
        setThumb(std::max(segment, 0));
        return;
    }
    slide_.setDuration(duration);
    // Starting from the current thumb_ lets a slide that was interrupted midway carry on without a
    // jump.
    slide_.setStartValue(thumb_);
    slide_.setEndValue(double(segment));
    slide_.start();
}

void TargetSwitch::setThumb(double thumb) {
    thumb_ = thumb;
    update();
}

void TargetSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(0.5);
    const QRectF outer = QRectF(rect()).adjusted(0.4, 0.4, -0.4, -0.4);
    painter.setPen(QPen(Palette::hairline().in(this), 0.8));
    painter.setBrush(Palette::surface().in(this));
    painter.drawRoundedRect(outer, outer.height() / 2, outer.height() / 2);
    if (selected_ >= 0) {
        const QRectF first = segmentRect(0);
        // With a first segment 157 wide, a thumb_ of 0.5 shifts the highlight by 78.5. OutBack
        // overshoots, so it briefly passes its target.
        QRectF thumb = first.translated(first.width() * thumb_, 0);
        QColor glow = Palette::accent();
        glow.setAlphaF(0.35);
        painter.setPen(Qt::NoPen);
        painter.setBrush(glow);
        painter.drawRoundedRect(thumb.translated(0, 2), thumb.height() / 2, thumb.height() / 2);
        painter.setBrush(Palette::accent());
        painter.drawRoundedRect(thumb, thumb.height() / 2, thumb.height() / 2);
    }
    painter.setFont(font());
    for (int i = 0; i < titles_.size(); ++i) {
        painter.setPen(i == selected_ ? QColor(Qt::black) : Palette::chrome().in(this));
        painter.drawText(segmentRect(i), Qt::AlignCenter, titles_.at(i));
    }
}

void TargetSwitch::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !isEnabled()) return;
    for (int i = 0; i < titles_.size(); ++i) {
        if (segmentRect(i).contains(event->position().toPoint())) Q_EMIT segmentClicked(i);
    }
}
