/*
 * Paints a dimming layer with one number centred on it and turns a left press into a cancel
 * request. It keeps no time and does not hide itself: the host passes each value to setSeconds()
 * and decides what cancelRequested() leads to.
 */
#include "camera_ui/notices/countdown_overlay.h"

#include "ui/painting/soft_shadow.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr double kDimOpacity = 0.28;
constexpr int kNumeralSize = 92;
constexpr double kShadowOpacity = 0.33;
constexpr double kShadowRadius = 16;

}  // namespace

CountdownOverlay::CountdownOverlay(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
}

void CountdownOverlay::setSeconds(qint64 seconds) {
    if (seconds_ == seconds) return;
    seconds_ = seconds;
    setAccessibleName(QString::number(seconds));
    update();
}

// Acts on the press, not on the release. The base handler is not called, so presses of other
// buttons are also kept from the widget beneath.
void CountdownOverlay::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    Q_EMIT cancelRequested();
}

void CountdownOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, kDimOpacity));

    QFont font = QWidget::font();
    font.setPixelSize(kNumeralSize);
    font.setWeight(QFont::Thin);
    const QString text = QString::number(seconds_);
    // The number is turned into an outline so that the shadow and the fill share one shape, and so
    // that it can be centred by its visible ink instead of by font metrics.
    QPainterPath numeral;
    numeral.addText(0, 0, font, text);
    const QRectF box = numeral.boundingRect();
    numeral.translate(QRectF(rect()).center() - box.center());

    SoftShadow(numeral, QColor::fromRgbF(0, 0, 0, kShadowOpacity), kShadowRadius, QPointF()).paint(painter);
    painter.fillPath(numeral, Qt::white);
}
