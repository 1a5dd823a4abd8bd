/*
 * Paints one colour over its whole area and reports left-button presses, unless it was built to
 * let the mouse through.
 */
#include "camera_ui/viewfinder/fill_layer.h"

#include <QMouseEvent>
#include <QPainter>

FillLayer::FillLayer(QColor color, Clicks clicks, QWidget* parent) : QWidget(parent), color_(color) {
    setAttribute(Qt::WA_TranslucentBackground);
    if (clicks == Clicks::passThrough) setAttribute(Qt::WA_TransparentForMouseEvents);
}

void FillLayer::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), color_);
}

// Emits on the press, without waiting for the release.
void FillLayer::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) Q_EMIT clicked();
}
