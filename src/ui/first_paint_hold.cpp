#include "ui/first_paint_hold.h"

#include <QWidget>
#include <QWindow>

#include <utility>

FirstPaintHold::FirstPaintHold(QWidget* window, std::chrono::milliseconds limit, QObject* parent)
    : QObject(parent), window_(window) {
    if (!window_ || !window_->updatesEnabled()) return;
    if (const QWindow* handle = window_->windowHandle(); handle && handle->isExposed()) return;
    holding_ = true;
    window_->setUpdatesEnabled(false);
    limit_.setSingleShot(true);
    connect(&limit_, &QTimer::timeout, this, &FirstPaintHold::release);
    limit_.start(limit);
}

FirstPaintHold::~FirstPaintHold() { release(); }

void FirstPaintHold::release() {
    if (!std::exchange(holding_, false)) return;
    limit_.stop();
    // Enabled again, the window paints whole.
    if (window_) window_->setUpdatesEnabled(true);
}
