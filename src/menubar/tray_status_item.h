#pragma once

#include "menubar/status_item.h"

#include <memory>

class QMenu;
class QSystemTrayIcon;

// The status item in the desktop's tray through QSystemTrayIcon: a
// StatusNotifierItem where a host runs, else an XEmbed tray icon. Its menu
// ("Open Orlune", "Quit Orlune") serves hosts that only show menus. Made only
// once a host is known to run: the toolkit settles at its first tray query,
// for the rest of the process, whether items go to a StatusNotifierItem host.
class TrayStatusItem final : public StatusItem {
    Q_OBJECT

public:
    explicit TrayStatusItem(QObject* parent = nullptr);
    ~TrayStatusItem() override;

    void setIcon(const QIcon& icon) override;
    QIcon icon() const override;
    void setToolTip(const QString& text) override;
    QString toolTip() const override;
    QRect geometry() const override;

private:
    std::unique_ptr<QMenu> menu_;
    // Declared after its menu, so the icon goes first.
    std::unique_ptr<QSystemTrayIcon> tray_;
};
