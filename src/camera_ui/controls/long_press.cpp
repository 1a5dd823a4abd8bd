/*
 * Runs one timer and one press record for the widgets it filters. A left press starts the timer;
 * moving too far, releasing or hiding the widget stops it, and the timeout turns the press into a
 * long one. Presses and moves still reach the widget, but the release after a long press does not.
 */
#include "camera_ui/controls/long_press.h"

#include "core/time_scale.h"

#include <QLineF>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

LongPress::LongPress(QObject* parent) : QObject(parent), timer_(new QTimer(this)) {
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, [this] {
        // The state is settled before the signal, so a slot that lets further events through meets
        // a finished press.
        pressAt_.reset();
        fired_ = true;
        Q_EMIT recognized();
    });
}

void LongPress::watch(QWidget* widget) { widget->installEventFilter(this); }

bool LongPress::isPending() const { return timer_->isActive(); }

bool LongPress::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) break;
        pressAt_ = mouse->globalPosition();
        fired_ = false;
        timer_->start(TimeScale::milliseconds(kSeconds));
        break;
    }
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (pressAt_ && QLineF(*pressAt_, mouse->globalPosition()).length() > kMaxDistance) {
            timer_->stop();
            pressAt_.reset();
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) break;
        timer_->stop();
        pressAt_.reset();
        if (fired_) {
            fired_ = false;
            return true;
        }
        break;
    }
    // A hidden widget may get no release, so the press being timed ends here; fired_ stays as it
    // is.
    case QEvent::Hide:
        if (pressAt_) {
            timer_->stop();
            pressAt_.reset();
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
