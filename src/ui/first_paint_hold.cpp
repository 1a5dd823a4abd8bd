/*
 * Suspends a window's updates until released and uses the wait to fill its backing store. The
 * constructor starts the limit timer and queues the preparation; a caller, the timer and the
 * destructor all end the hold through release().
 */
#include "ui/first_paint_hold.h"

#include "platform/system/fresh_memory.h"

#include <QBackingStore>
#include <QPainter>
#include <QWidget>
#include <QWindow>

#include <cstddef>
#include <utility>

FirstPaintHold::FirstPaintHold(QWidget* window, std::chrono::milliseconds limit) : window_(window) {
    // Updates that are already off were turned off by someone else; holding such a window would
    // make release() turn them on for them.
    if (!window_ || !window_->updatesEnabled()) return;
    if (const QWindow* handle = window_->windowHandle(); handle && handle->isExposed()) return;
    holding_ = true;
    window_->setUpdatesEnabled(false);
    limit_.setSingleShot(true);
    connect(&limit_, &QTimer::timeout, this, &FirstPaintHold::release);
    limit_.start(limit);
    // After the show that made the hold has run its course.
    QTimer::singleShot(0, this, &FirstPaintHold::prepareBackingStore);
}

FirstPaintHold::~FirstPaintHold() { release(); }

void FirstPaintHold::release() {
    // Tests and clears the flag in one step, so repeated calls do nothing.
    if (!std::exchange(holding_, false)) return;
    limit_.stop();
    // Enabled again, the window paints whole.
    if (window_) window_->setUpdatesEnabled(true);
}

void FirstPaintHold::prepareBackingStore() {
    // The hold or the window may have ended before the event loop got here.
    if (!holding_ || !window_) return;
    QBackingStore* store = window_->backingStore();
    if (!store) return;
    const QRect area(QPoint(0, 0), window_->size());
    store->resize(area.size());
    store->beginPaint(area);
    if (QPaintDevice* device = store->paintDevice()) {
        if (device->devType() == QInternal::Image) {
            // Read through the constant accessor: the other would copy a shared picture.
            const QImage* image = static_cast<const QImage*>(device);
            FreshMemory::mapInForWriting(image->constBits(), static_cast<std::size_t>(image->sizeInBytes()));
        }
        QPainter painter(device);
        painter.fillRect(area, window_->palette().window());
    }
    store->endPaint();
}
