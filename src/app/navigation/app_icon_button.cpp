/*
 * Draws the application icon inside a fixed frame and reports where it lies on screen. iconRect()
 * is the shared geometry for painting and for markFrame(). The button also follows whichever
 * window holds it, so that an icon change repaints it.
 */
#include "app/navigation/app_icon_button.h"

#include "ui/painting/glass_painter.h"
#include "ui/painting/symbol_icons.h"

#include <QEvent>
#include <QPainter>

AppIconButton::AppIconButton(double side, double cornerRadius, QSize frame, QMargins padding, QWidget* parent)
    : QAbstractButton(parent), side_(side), radius_(cornerRadius), frame_(frame), padding_(padding) {
    setToolTip(QStringLiteral("Orlune"));
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(frame);
}

QRectF AppIconButton::iconRect() const {
    // With a 28 by 18 frame, side 18 and margins of 8 left and 2 right, the centre is x 17 and the
    // icon starts at 8.
    const QPointF centre = QRectF(rect().marginsRemoved(padding_)).center();
    return {centre.x() - side_ / 2, centre.y() - side_ / 2, side_, side_};
}

QRect AppIconButton::markFrame() const {
    if (!isVisible()) return {};
    const QRectF icon = iconRect();
    return QRect(mapToGlobal(icon.topLeft().toPoint()), icon.size().toSize());
}

void AppIconButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF icon = iconRect();
    painter.setClipPath(GlassPainter::roundedPath(icon, radius_));
    const double ratio = devicePixelRatioF();
    // The pixmap is requested in device pixels and drawn into the logical rectangle, which keeps
    // it sharp on scaled displays.
    const QPixmap image = SymbolIcons::applicationIcon().pixmap((icon.size() * ratio).toSize());
    painter.drawPixmap(icon, image, QRectF(image.rect()));
}

bool AppIconButton::event(QEvent* event) {
    // The application tells its windows, not their children, of a new icon.
    if ((event->type() == QEvent::Show || event->type() == QEvent::ParentChange) && window() != watchedWindow_) {
        // The old window's filter is removed first, so a reparented button doesn't keep reacting
        // to it.
        if (watchedWindow_) watchedWindow_->removeEventFilter(this);
        watchedWindow_ = window();
        if (watchedWindow_ != this) watchedWindow_->installEventFilter(this);
    }
    return QAbstractButton::event(event);
}

bool AppIconButton::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ApplicationWindowIconChange) update();
    return QAbstractButton::eventFilter(watched, event);
}
