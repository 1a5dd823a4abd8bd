#include "services/problem_reports/feedback_delivery_notice.h"

#include "platform/desktop/desktop_notifications.h"
#include "services/backend/backend_error.h"
#include "services/problem_reports/feedback_store.h"

#include <QCoreApplication>

void announceFailedDeliveries(FeedbackStore& store, DesktopNotifications& notifications) {
    QObject::connect(&store, &FeedbackStore::deliveryFailed, &store,
                     [&notifications](const BackendError& error, bool kept) {
                         // The sheet said before Send that such a report stays here.
                         if (kept && error.kind() == BackendError::Kind::notConfigured) return;
                         // A report that could not be saved either is told by its sheet too, which
                         // keeps the text; the sheet may have been closed while it was sent.
                         notifications.notify(
                             QCoreApplication::translate("FeedbackStore", "Your problem report was not sent"),
                             kept ? QCoreApplication::translate("FeedbackStore", "It is kept on this computer.")
                                  : QCoreApplication::translate("FeedbackStore",
                                                                "It could not be saved on this computer either."));
                     });
}
