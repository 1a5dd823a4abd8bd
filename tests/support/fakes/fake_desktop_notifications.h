#pragma once

#include "platform/desktop/desktop_notifications.h"

#include <QStringList>

// Remembers every notice instead of showing it, with the kind it replaces
// ("" for a plain notice); with `serviceAnswers` false it behaves as a
// session without a notification service, saying no notice was shown.
class FakeDesktopNotifications final : public DesktopNotifications {
public:
    QFuture<bool> notify(const QString& summary, const QString& body) override {
        return notifyReplacing({}, summary, body);
    }

    QFuture<bool> notifyReplacing(const QString& kind, const QString& summary, const QString& body) override {
        kinds.append(kind);
        summaries.append(summary);
        bodies.append(body);
        return QtFuture::makeReadyFuture(serviceAnswers);
    }

    bool serviceAnswers = true;

    QStringList kinds;
    QStringList summaries;
    QStringList bodies;
};
