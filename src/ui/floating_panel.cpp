#include "ui/floating_panel.h"

#include "platform/x11_window_state.h"

#include <QShowEvent>
#include <QWindow>

FloatingPanel::FloatingPanel(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                          Qt::WindowTransparentForInput) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void FloatingPanel::showEvent(QShowEvent* event) {
    // The native window exists but is not mapped yet: the window manager reads
    // the states when it maps it.
    if (!event->spontaneous()) X11WindowState::keepAboveOnAllDesktops(windowHandle());
    QWidget::showEvent(event);
}
