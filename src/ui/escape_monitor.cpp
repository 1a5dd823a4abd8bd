#include "ui/escape_monitor.h"

#include <QCoreApplication>
#include <QKeyEvent>

EscapeMonitor::EscapeMonitor(std::function<void()> onEscape, QObject* parent)
    : QObject(parent), onEscape_(std::move(onEscape)) {
    QCoreApplication::instance()->installEventFilter(this);
}

EscapeMonitor::~EscapeMonitor() {
    if (QCoreApplication* application = QCoreApplication::instance()) application->removeEventFilter(this);
}

bool EscapeMonitor::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        if (onEscape_) onEscape_();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
