#include "app/orlune_window.h"

#include <QCloseEvent>
#include <QScreen>

OrluneWindow::OrluneWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("orluneWindow"));
    setWindowTitle(QStringLiteral("Orlune"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(openingSize(screen() ? screen()->availableGeometry().size() : kDefaultSize));
}

QSize OrluneWindow::openingSize(const QSize& availableArea) {
    if (availableArea.isEmpty()) return kDefaultSize;
    return kDefaultSize.boundedTo(availableArea);
}

void OrluneWindow::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    if (event->isAccepted()) Q_EMIT closed();
}
