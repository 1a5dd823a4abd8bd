#include "updates/update_error.h"

QString UpdateError::errorDescription() const {
    switch (kind_) {
    case Kind::unexpectedAnswer: return QStringLiteral("The update server did not respond as expected.");
    case Kind::unreadable: return QStringLiteral("The update information could not be read.");
    case Kind::invalidFeed: return QStringLiteral("The update feed address is not valid.");
    case Kind::unverified: return QStringLiteral("The download could not be verified, so it was deleted.");
    case Kind::cancelled: return QStringLiteral("The update was cancelled.");
    case Kind::downloadFailed: return QStringLiteral("Could not download: ") + detail_;
    case Kind::downloadStatus: return QStringLiteral("The download failed (HTTP %1).").arg(detail_);
    case Kind::noPackage: return QStringLiteral("This release has no package for this computer.");
    case Kind::noKey:
        return QStringLiteral("This build cannot check downloaded updates. Get the new version from its release page.");
    case Kind::transport:
    case Kind::notJson:
    case Kind::malformed:
    case Kind::toolFailed: return detail_;
    }
    return detail_;
}
