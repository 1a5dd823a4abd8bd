#include "ui/sheets/floating_panel.h"

#include "platform/x11/x11_window_hints.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainterPath>
#include <QRegion>
#include <QWindow>

#include <utility>

namespace {

bool floatsAbove(FloatingPanel::Level level) {
    return level == FloatingPanel::Level::floating || level == FloatingPanel::Level::status;
}

}  // namespace

FloatingPanel::FloatingPanel(const Options& options, QWidget* parent)
    : QWidget(parent),
      options_(options),
      wayland_(options.session.isWayland()),
      // A Wayland compositor always composites.
      seeThrough_(wayland_ || X11WindowHints::compositorActive()) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    if (seeThrough_) setAttribute(Qt::WA_TranslucentBackground);
    if (options_.passesClicksThrough) setAttribute(Qt::WA_TransparentForMouseEvents);
    applyFlags();
}

void FloatingPanel::applyFlags() {
    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint;
    // Where only the active window gets keys, a panel that needs them must be able to be it.
    if (!(wayland_ && options_.takesKeys)) flags |= Qt::WindowDoesNotAcceptFocus;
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
    if (wayland_) joinActiveWindow();
    QWidget::showEvent(event);
    if (wayland_ && options_.takesKeys) {
        activateWindow();
        if (QWindow* window = windowHandle()) window->requestActivate();
    }
}

void FloatingPanel::joinActiveWindow() {
    QWindow* window = windowHandle();
    if (!window) return;
    // The window the user works in, which gets the keys back: another panel
    // (every panel is a tool window) is none.
    QWidget* active = QApplication::activeWindow();
    if (active == this || (active && active->windowType() == Qt::Tool)) active = nullptr;
    // Else the application's first shown ordinary window.
    QWidget* owner = active;
    if (!owner) {
        for (QWidget* candidate : QApplication::topLevelWidgets()) {
            if (candidate != this && candidate->isVisible() && candidate->windowType() == Qt::Window) {
                owner = candidate;
                break;
            }
        }
    }
    if (options_.takesKeys) hadKeys_ = owner;
    if (owner && owner->windowHandle() && !window->transientParent()) window->setTransientParent(owner->windowHandle());
}

void FloatingPanel::giveKeysBack() {
    // Left to itself the toolkit may hand the activation to another panel,
    // which cannot take it: the window that had the keys gets them again.
    const QPointer<QWidget> previous = std::exchange(hadKeys_, nullptr);
    if (!previous || !previous->isVisible()) return;
    previous->activateWindow();
    if (QWindow* window = previous->windowHandle()) window->requestActivate();
}

void FloatingPanel::hideEvent(QHideEvent* event) {
    // A level changed while shown is carried into the flags for the next showing.
    const bool onTop = windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    if (onTop != (options_.level != Level::normal)) applyFlags();
    QWidget::hideEvent(event);
    if (wayland_ && options_.takesKeys) giveKeysBack();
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
