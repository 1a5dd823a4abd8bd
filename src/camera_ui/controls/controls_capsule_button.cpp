/*
 * Draws a fixed-size capsule with a grid symbol whose colour follows the flag given to
 * setExpanded(). The button opens nothing itself: it reports clicks through its base class and
 * waits to be told the new state.
 */
#include "camera_ui/controls/controls_capsule_button.h"

#include "ui/painting/palette.h"
#include "ui/painting/symbol_icons.h"

#include <QPainter>

namespace {

constexpr double kCapsuleOpacity = 0.11;
constexpr double kSymbolSize = 13;

}  // namespace

ControlsCapsuleButton::ControlsCapsuleButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    // A virtual call in a constructor reaches this class's own sizeHint(), so a subclass's
    // override would not count here.
    setFixedSize(sizeHint());
    setToolTip(tr("More controls"));
    setAccessibleName(tr("More controls"));
    setCursor(Qt::PointingHandCursor);
}

void ControlsCapsuleButton::setExpanded(bool expanded) {
    if (expanded_ == expanded) return;
    expanded_ = expanded;
    update();
}

QColor ControlsCapsuleButton::symbolColor() const {
    // It stands over the camera's picture, as the zoom pills and the source
    // chip do: their light ink in either scheme.
    return expanded_ ? Palette::accent() : Palette::chrome().resolved(ColorScheme::dark);
}

void ControlsCapsuleButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    // Half the height rounds the ends fully: 32 high gives a radius of 16, leaving 8 of the 40
    // pixels straight.
    const double radius = bounds.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(1, 1, 1, kCapsuleOpacity));
    painter.drawRoundedRect(bounds, radius, radius);

    const int box = SymbolIcons::glyphBox(kSymbolSize);
    const QPixmap glyph =
        SymbolIcons::tinted(QStringLiteral("circle.grid.3x3.fill"), QSize(box, box), symbolColor(), devicePixelRatioF());
    painter.drawPixmap(bounds.center() - QPointF(box / 2.0, box / 2.0), glyph);
}
