#include "menubar/status_item.h"

#include "menubar/tray_status_item.h"

#include <QGuiApplication>

namespace {

// The item of a platform without a tray (offscreen, a bare framebuffer):
// it remembers what it was given and is never clicked.
class UnshownStatusItem final : public StatusItem {
public:
    void setIcon(const QIcon& icon) override { icon_ = icon; }
    QIcon icon() const override { return icon_; }
    void setToolTip(const QString& text) override { toolTip_ = text; }
    QString toolTip() const override { return toolTip_; }
    QRect geometry() const override { return {}; }

private:
    QIcon icon_;
    QString toolTip_;
};

}  // namespace

std::unique_ptr<StatusItem> StatusItem::system() {
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland")))
        return std::make_unique<TrayStatusItem>();
    return std::make_unique<UnshownStatusItem>();
}
