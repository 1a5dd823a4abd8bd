/*
 * Filters events at the application object, so it sees a key press before the widget it is meant
 * for does.
 */
#include "ui/escape_monitor.h"

#include <QCoreApplication>
#include <QKeyEvent>

EscapeMonitor::EscapeMonitor(QObject* parent) : QObject(parent) {
    QCoreApplication::instance()->installEventFilter(this);
}

EscapeMonitor::~EscapeMonitor() {
    // The application object may already be gone if the monitor outlives it.
    if (QCoreApplication* application = QCoreApplication::instance()) application->removeEventFilter(this);
}

bool EscapeMonitor::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        Q_EMIT escapePressed();  // last: a listener may delete this monitor
        return true;
    }
    return QObject::eventFilter(watched, event);
}
