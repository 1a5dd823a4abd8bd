#include "services/sheets/feedback_delivery_notice.h"

#include "platform/desktop/desktop_notifications.h"
#include "services/backend_error.h"
#include "services/feedback_store.h"

#include <QCoreApplication>

void announceFailedDeliveries(FeedbackStore& store, DesktopNotifications& notifications) {
    QObject::connect(&store, &FeedbackStore::deliveryFailed, &store, [&notifications](const BackendError&) {
        notifications.notify(QCoreApplication::translate("FeedbackStore", "Your problem report was not sent"),
                             QCoreApplication::translate("FeedbackStore", "It is kept on this computer."));
    });
}
