#include "app/startup_gate.h"

#include "platform/system/main_thread.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

StartupGate::StartupGate(QObject* parent) : QObject(parent) {
    limit_.setSingleShot(true);
    connect(&limit_, &QTimer::timeout, this, &StartupGate::open);
}

void StartupGate::close(std::chrono::milliseconds limit) {
    assertMainThread();
    if (!open_ || everClosed_) return;
    everClosed_ = true;
    open_ = false;
    limit_.start(limit);
}

void StartupGate::open() {
    assertMainThread();
    if (open_) return;
    open_ = true;
    limit_.stop();
    // Work queued by work that runs now runs at once: the gate is open.
    for (Waiting& waiting : std::exchange(waiting_, {}))
        if (waiting.context) waiting.work();
    Q_EMIT opened();
}

void StartupGate::whenOpen(QObject* context, std::function<void()> work) {
    assertMainThread();
    if (open_) {
        work();
        return;
    }
    waiting_.push_back({context, std::move(work)});
}

void StartupGate::openAfterFirstPaint(QWidget* window) {
    assertMainThread();
    if (open_) return;
    // A window not yet shown has no native window to watch: the limit opens the gate.
    if (QWindow* handle = window->windowHandle()) handle->installEventFilter(this);
}

bool StartupGate::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Expose) {
        auto* window = qobject_cast<QWindow*>(watched);
        if (window && window->isExposed()) {
            window->removeEventFilter(this);
            // The exposure is handled, and the window painted, once this returns.
            QTimer::singleShot(0, this, &StartupGate::open);
        }
    }
    return QObject::eventFilter(watched, event);
}
