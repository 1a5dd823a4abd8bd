#pragma once

#include "menubar/status_item.h"

// A tray item that only remembers what it was given; the test sets its
// geometry and emits its signals.
class FakeStatusItem final : public StatusItem {
public:
    void setIcon(const QIcon& icon) override {
        icon_ = icon;
        ++iconChanges;
    }
    QIcon icon() const override { return icon_; }
    void setToolTip(const QString& text) override { toolTip_ = text; }
    QString toolTip() const override { return toolTip_; }
    QRect geometry() const override { return geometry_; }

    QRect geometry_;
    int iconChanges = 0;

private:
    QIcon icon_;
    QString toolTip_;
};
