/*
 * Draws a named chip whose look follows one animated amount, from 0 for plain to 1 for chosen.
 * setChosen() moves that amount, its changes schedule repaints, and paintEvent() derives the
 * stroke width, outline colour and name colour from it. The size hints, swatchRect() and the
 * painting share one geometry: the swatch at the top, a gap, then the name. A click leaves the
 * chosen state alone until the owner calls setChosen().
 */
#include "settings/swatch_button.h"

#include "ui/controls/accent_tick.h"
#include "ui/animated_value.h"
#include "ui/painting/fonts.h"
#include "ui/painting/glass_painter.h"
#include "ui/painting/palette.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kNamePixels = 9.5;
constexpr double kChosenStroke = 2.0;
constexpr double kPlainStroke = 0.6;

// Blends each channel linearly, alpha included: 0 gives `from`, 1 gives `to`. The amount must stay
// within 0 to 1, or a channel could leave the range QColor accepts.
QColor mix(const QColor& from, const QColor& to, double amount) {
    const auto along = [amount](float a, float b) { return static_cast<float>(a + (b - a) * amount); };
    return QColor::fromRgbF(along(from.redF(), to.redF()), along(from.greenF(), to.greenF()),
                            along(from.blueF(), to.blueF()), along(from.alphaF(), to.alphaF()));
}

}  // namespace

SwatchButton::SwatchButton(const QString& name, Shape shape, Fill fill, QWidget* parent)
    : QAbstractButton(parent), shape_(shape), fill_(std::move(fill)), amount_(new AnimatedValue(0.0, this)) {
    setObjectName(QStringLiteral("swatchChip"));
    setText(name);
    setToolTip(name);
    setAccessibleName(name);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // Only a chip that may narrow gets Preferred, which lets a layout shrink it to
    // minimumSizeHint(); Fixed would hold it at sizeHint().
    setSizePolicy(shape_.narrowest < shape_.swatch.width() ? QSizePolicy::Preferred : QSizePolicy::Fixed,
                  QSizePolicy::Fixed);
    connect(amount_, &AnimatedValue::changed, this, qOverload<>(&QWidget::update));
    // The outline is drawn in the accent, which can change while shown.
    connect(&Palette::accentTick(), &AccentTick::versionChanged, this, qOverload<>(&QWidget::update));
}

void SwatchButton::setChosen(bool chosen, std::optional<Timing> timing) {
    chosen_ = chosen;
    if (timing)
        amount_->animateTo(chosen ? 1.0 : 0.0, *timing);
    else
        amount_->setImmediately(chosen ? 1.0 : 0.0);
    update();
}

QFont SwatchButton::nameFont() const { return sizedFont(this, kNamePixels, QFont::Normal); }

QSize SwatchButton::sizeHint() const {
    const QFontMetrics metrics(nameFont());
    // The wider of swatch and name decides: a swatch of 40 under a name advancing 51 gives 53.
    const int width = std::max(shape_.swatch.width(), metrics.horizontalAdvance(text()) + 2);
    return {width, shape_.swatch.height() + shape_.gap + metrics.height()};
}

QSize SwatchButton::minimumSizeHint() const {
    const QSize preferred = sizeHint();
    if (shape_.narrowest >= shape_.swatch.width()) return preferred;
    return {shape_.narrowest, preferred.height()};
}

QRectF SwatchButton::swatchRect() const {
    // A chip 60 wide centres a 40-wide swatch at x = 10; squeezed to 30, it narrows the swatch to
    // 30 at x = 0.
    const double width = std::min<double>(shape_.swatch.width(), this->width());
    return {(this->width() - width) / 2.0, 0, width, static_cast<double>(shape_.swatch.height())};
}

void SwatchButton::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    // Colours are looked up while painting, so a repaint is enough to pick up the new palette.
    if (event->type() == QEvent::PaletteChange) update();
}

void SwatchButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const double amount = std::clamp(amount_->value(), 0.0, 1.0);
    const QRectF swatch = swatchRect();
    const QPainterPath shape = GlassPainter::roundedPath(swatch, shape_.radius);
    {
        // Confines the clip, and any painter state the fill changes, to the fill; otherwise the
        // name below the swatch would be clipped away.
        painter.save();
        painter.setClipPath(shape);
        fill_(painter, swatch, *this);
        painter.restore();
    }
    // The outline lies inside the swatch's shape.
    const double stroke = kPlainStroke + (kChosenStroke - kPlainStroke) * amount;
    painter.setPen(QPen(mix(Palette::hairline().in(this), Palette::accent(), amount), stroke));
    painter.setBrush(Qt::NoBrush);
    // A pen straddles its path, so the path moves in by half the stroke and the radius shrinks
    // with it: a stroke of 2 and a radius of 8 give an inset of 1 and a radius of 7.
    painter.drawPath(GlassPainter::roundedPath(swatch.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2),
                                               std::max(0.0, shape_.radius - stroke / 2)));
    if (hasFocus()) {
        painter.setPen(QPen(Palette::accent(), 1.0, Qt::DotLine));
        painter.drawPath(GlassPainter::roundedPath(swatch.adjusted(-2, -2, 2, 2), shape_.radius + 2));
    }
    painter.setFont(nameFont());
    painter.setPen(mix(Palette::dim().in(this), Palette::chrome().in(this), amount));
    const QRect name(0, shape_.swatch.height() + shape_.gap, width(), height() - shape_.swatch.height() - shape_.gap);
    painter.drawText(name, Qt::AlignHCenter | Qt::AlignTop,
                     QFontMetrics(painter.font()).elidedText(text(), Qt::ElideRight, name.width()));
}
