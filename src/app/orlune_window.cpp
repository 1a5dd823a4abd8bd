#include "app/orlune_window.h"

#include <QCloseEvent>

OrluneWindow::OrluneWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("orluneWindow"));
    setWindowTitle(QStringLiteral("Orlune"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(kDefaultSize);
}

void OrluneWindow::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    if (event->isAccepted()) Q_EMIT closed();
}
