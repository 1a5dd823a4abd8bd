/*
 * Draws a round, translucent white button whose glyph, tooltip and accessible name follow one
 * paused flag. The owner sets that flag through setPaused; a click does not change it here.
 */
#include "camera_ui/controls/pause_button.h"

#include "ui/painting/symbol_icons.h"

#include <QPainter>

namespace {

constexpr double kFillOpacity = 0.16;
constexpr double kStrokeOpacity = 0.22;
constexpr double kSymbolSize = 17;

}  // namespace

PauseButton::PauseButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    // The flag is false already; the call gives the button its tooltip and accessible name before
    // the first change.
    setPaused(false);
}

void PauseButton::setPaused(bool paused) {
    paused_ = paused;
    setToolTip(paused ? tr("Resume recording") : tr("Pause recording"));
    setAccessibleName(toolTip());
    update();
}

QString PauseButton::symbol() const { return paused_ ? QStringLiteral("play.fill") : QStringLiteral("pause.fill"); }

void PauseButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a point inside the widget, so that the 1-point outline ends at the widget's edge and is
    // not cut off.
    const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, kStrokeOpacity), 1));
    painter.setBrush(QColor::fromRgbF(1, 1, 1, kFillOpacity));
    painter.drawEllipse(circle);

    const int box = SymbolIcons::glyphBox(kSymbolSize);
    const QPixmap glyph = SymbolIcons::tinted(symbol(), QSize(box, box), Qt::white, devicePixelRatioF());
    painter.drawPixmap(QRectF(rect()).center() - QPointF(box / 2.0, box / 2.0), glyph);
}
