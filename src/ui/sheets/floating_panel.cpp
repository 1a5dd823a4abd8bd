#include "ui/sheets/floating_panel.h"

#include "platform/x11/x11_window_hints.h"

#include <QMouseEvent>
#include <QPainterPath>
#include <QRegion>
#include <QWindow>

namespace {

bool floatsAbove(FloatingPanel::Level level) {
    return level == FloatingPanel::Level::floating || level == FloatingPanel::Level::status;
}

}  // namespace

FloatingPanel::FloatingPanel(const Options& options, QWidget* parent)
    : QWidget(parent), options_(options), seeThrough_(X11WindowHints::compositorActive()) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    if (seeThrough_) setAttribute(Qt::WA_TranslucentBackground);
    if (options_.passesClicksThrough) setAttribute(Qt::WA_TransparentForMouseEvents);
    applyFlags();
}

void FloatingPanel::applyFlags() {
    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus;
    if (options_.level != Level::normal) flags |= Qt::WindowStaysOnTopHint;
    if (options_.level == Level::screenSaver) flags |= Qt::X11BypassWindowManagerHint;
    if (options_.passesClicksThrough) flags |= Qt::WindowTransparentForInput;
    setWindowFlags(flags);
}

void FloatingPanel::setLevel(Level level) {
    if (level == options_.level) return;
    const bool bypassChanges = (level == Level::screenSaver) != (options_.level == Level::screenSaver);
    if (!isVisible()) {
        options_.level = level;
        applyFlags();
        return;
    }
    if (bypassChanges) return;  // would need the window to be mapped anew
    options_.level = level;
    X11WindowHints::setAbove(windowHandle(), floatsAbove(level));
}

void FloatingPanel::showEvent(QShowEvent* event) {
    // The native window exists but is not mapped yet: the window manager
    // reads these states when it maps it.
    X11WindowHints::prepareUnmapped(windowHandle(), {floatsAbove(options_.level), options_.allDesktops,
                                                     options_.ignoresCycling});
    QWidget::showEvent(event);
}

void FloatingPanel::hideEvent(QHideEvent* event) {
    // A level changed while shown is carried into the flags for the next showing.
    const bool onTop = windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    if (onTop != (options_.level != Level::normal)) applyFlags();
    QWidget::hideEvent(event);
}

void FloatingPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateShape();
}

void FloatingPanel::updateShape() {
    if (seeThrough_ || options_.cornerRadius <= 0) {
        clearMask();
        return;
    }
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), options_.cornerRadius, options_.cornerRadius);
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

void FloatingPanel::mousePressEvent(QMouseEvent* event) {
    if (!options_.movableByBackground || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    QWindow* window = windowHandle();
    // The window manager moves the panel when it can; with none answering,
    // the panel follows the pointer itself.
    if (window && X11WindowHints::windowManagerActive() && window->startSystemMove()) return;
    dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void FloatingPanel::mouseMoveEvent(QMouseEvent* event) {
    if (dragOffset_) {
        move(event->globalPosition().toPoint() - *dragOffset_);
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void FloatingPanel::mouseReleaseEvent(QMouseEvent* event) {
    if (dragOffset_) {
        dragOffset_.reset();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}
