/*
 * Paints a capsule button without the style's help, taking only the text and the pressed and
 * enabled states from QPushButton. The size hint and the painting share one label font, so the
 * text is measured as it is drawn. Colours are looked up at each paint, so a repaint is enough to
 * pick up a change.
 */
#include "ui/sheet_button.h"

#include "ui/accent_tick.h"
#include "ui/glass_painter.h"
#include "ui/palette.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {

constexpr double kHorizontalPadding = 16;
constexpr double kVerticalPadding = 8;
constexpr double kFontSize = 12.5;

}  // namespace

SheetButton::SheetButton(const QString& text, bool prominent, QWidget* parent)
    : QPushButton(text, parent), prominent_(prominent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
    // An accent change has to ask for a repaint, since nothing else about the button changes with
    // it.
    connect(&Palette::accentTick(), &AccentTick::versionChanged, this, qOverload<>(&QWidget::update));
}

double SheetButton::opacityFor(bool pressed, bool enabled) {
    if (pressed) return 0.7;
    return enabled ? 1.0 : 0.5;
}

QFont SheetButton::labelFont() const {
    QFont font = this->font();
    font.setPixelSize(0);
    font.setPointSizeF(kFontSize);
    font.setWeight(prominent_ ? QFont::DemiBold : QFont::Normal);
    return font;
}

QSize SheetButton::sizeHint() const {
    const QFontMetricsF metrics(labelFont());
    // A label 50 wide and 15 high asks for 82 by 31: 16 is added on each side, 8 above and below.
    return QSizeF(metrics.horizontalAdvance(text()) + 2 * kHorizontalPadding, metrics.height() + 2 * kVerticalPadding)
        .toSize();
}

void SheetButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before anything is drawn, so the capsule and its label fade together.
    painter.setOpacity(opacityFor(isDown(), isEnabled()));
    const ColorScheme scheme = Palette::colorSchemeOf(this);
    const QColor fill = prominent_ ? Palette::accent() : Palette::surface().resolved(scheme);
    painter.fillPath(GlassPainter::capsulePath(QRectF(rect())), fill);
    painter.setFont(labelFont());
    painter.setPen(prominent_ ? QColor(Qt::black) : Palette::chrome().resolved(scheme));
    painter.drawText(QRectF(rect()), Qt::AlignCenter, text());
}
