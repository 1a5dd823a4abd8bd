#include "app/orlune_window.h"

#include "ui/fonts.h"

#include <QCloseEvent>
#include <QLabel>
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

void OrluneWindow::showNotice(const QString& text) {
    if (text.isEmpty()) {
        if (notice_) notice_->hide();
        return;
    }
    if (!notice_) {
        notice_ = new QLabel(this);
        notice_->setObjectName(QStringLiteral("windowNotice"));
        notice_->setAlignment(Qt::AlignCenter);
        notice_->setFont(sizedFont(notice_, 15, QFont::DemiBold));
        notice_->setStyleSheet(QStringLiteral("QLabel#windowNotice { background: rgba(20, 20, 22, 225); color: white;"
                                              " border-radius: 12px; padding: 16px 26px; }"));
    }
    notice_->setText(text);
    notice_->adjustSize();
    placeNotice();
    notice_->show();
    notice_->raise();
}

QString OrluneWindow::notice() const { return notice_ && !notice_->isHidden() ? notice_->text() : QString(); }

void OrluneWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    placeNotice();
}

void OrluneWindow::placeNotice() {
    if (!notice_) return;
    QRect area = notice_->rect();
    area.moveCenter(rect().center());
    notice_->move(area.topLeft());
}
