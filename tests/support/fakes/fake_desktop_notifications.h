#pragma once

#include "platform/desktop_notifications.h"

#include <QStringList>

// Remembers every notice instead of showing it, with the kind it replaces
// ("" for a plain notice).
class FakeDesktopNotifications final : public DesktopNotifications {
public:
    void notify(const QString& summary, const QString& body) override { notifyReplacing({}, summary, body); }

    void notifyReplacing(const QString& kind, const QString& summary, const QString& body) override {
        kinds.append(kind);
        summaries.append(summary);
        bodies.append(body);
    }

    QStringList kinds;
    QStringList summaries;
    QStringList bodies;
};
