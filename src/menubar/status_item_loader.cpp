#include "menubar/status_item_loader.h"

#include "menubar/tray_status_item.h"
#include "platform/session/tray_backend_choice.h"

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

std::unique_ptr<StatusItem> loadStatusItem(const SessionFacts& facts) {
    switch (chooseTrayBackend(facts)) {
    case TrayBackend::desktopTray: return std::make_unique<TrayStatusItem>();
    case TrayBackend::none: break;
    }
    return std::make_unique<UnshownStatusItem>();
}
