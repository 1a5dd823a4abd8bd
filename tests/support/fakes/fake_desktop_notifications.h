#pragma once

#include "platform/desktop_notifications.h"

#include <QStringList>

// Remembers every notice instead of showing it.
class FakeDesktopNotifications final : public DesktopNotifications {
public:
    void notify(const QString& summary, const QString& body) override {
        summaries.append(summary);
        bodies.append(body);
    }

    QStringList summaries;
    QStringList bodies;
};
