/*
 * Turns a feedback store's failed delivery into a desktop notification, except when the backend is
 * not configured.
 */
#include "services/sheets/feedback_delivery_notice.h"

#include "platform/desktop/desktop_notifications.h"
#include "services/backend_error.h"
#include "services/feedback_store.h"

#include <QCoreApplication>

void announceFailedDeliveries(FeedbackStore& store, DesktopNotifications& notifications) {
    // The store is also the context, so the handler lives as long as the store; `notifications` is
    // held by reference and must outlive it.
    QObject::connect(&store, &FeedbackStore::deliveryFailed, &store, [&notifications](const BackendError& error) {
        // The sheet said before Send that such a report stays here.
        if (error.kind() == BackendError::Kind::notConfigured) return;
        notifications.notify(QCoreApplication::translate("FeedbackStore", "Your problem report was not sent"),
                             QCoreApplication::translate("FeedbackStore", "It is kept on this computer."));
    });
}
