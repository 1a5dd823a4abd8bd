/*
 * Builds the sentence to show from the kind; missing, failed and callFailed append their detail
 * after a colon when there is one, and the other kinds have fixed text.
 */
#include "platform/portal/portal_error.h"

QString PortalError::errorDescription() const {
    switch (kind_) {
    case Kind::missing:
        return detail_.isEmpty() ? QStringLiteral("The desktop offers no screen-capture portal.")
                                 : QStringLiteral("The desktop offers no screen-capture portal: %1").arg(detail_);
    case Kind::cancelled: return QStringLiteral("The request was cancelled.");
    case Kind::failed:
        return detail_.isEmpty() ? QStringLiteral("The desktop could not do it.")
                                 : QStringLiteral("The desktop could not do it: %1").arg(detail_);
    case Kind::closed: return QStringLiteral("The desktop ended the screen sharing.");
    case Kind::timedOut: return QStringLiteral("The desktop did not answer in time.");
    // Falls to the return after the switch, which also gives a value outside the enumerators a
    // sentence.
    case Kind::callFailed: break;
    }
    return detail_.isEmpty() ? QStringLiteral("The desktop portal failed.")
                             : QStringLiteral("The desktop portal failed: %1").arg(detail_);
}

