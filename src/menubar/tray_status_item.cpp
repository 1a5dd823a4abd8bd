/*
 * Puts an item in the desktop's tray by forwarding pictures and tooltips to a QSystemTrayIcon, and
 * turns its clicks and menu choices into the base class's signals.
 */
#include "menubar/tray_status_item.h"

#include <QMenu>
#include <QSystemTrayIcon>

TrayStatusItem::TrayStatusItem(QObject* parent)
    : StatusItem(parent), menu_(std::make_unique<QMenu>()), tray_(std::make_unique<QSystemTrayIcon>()) {
    menu_->addAction(tr("Open Orlune"), this, &StatusItem::openRequested);
    menu_->addAction(tr("Quit Orlune"), this, &StatusItem::quitRequested);
    // The tray icon does not own this menu, so menu_ must outlive it.
    tray_->setContextMenu(menu_.get());
    connect(tray_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Middle clicks and context-menu requests send nothing.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) Q_EMIT activated();
    });
}

// Defined here, where QMenu and QSystemTrayIcon are complete types for the unique_ptrs to delete.
TrayStatusItem::~TrayStatusItem() = default;

void TrayStatusItem::setIcon(const QIcon& icon) {
    tray_->setIcon(icon);
    // Shown with its first picture: a tray item without one is refused.
    if (!icon.isNull() && !tray_->isVisible()) tray_->show();
}

QIcon TrayStatusItem::icon() const { return tray_->icon(); }

void TrayStatusItem::setToolTip(const QString& text) { tray_->setToolTip(text); }

QString TrayStatusItem::toolTip() const { return tray_->toolTip(); }

QRect TrayStatusItem::geometry() const { return tray_->geometry(); }
