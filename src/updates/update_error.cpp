#include "updates/update_error.h"

QString UpdateError::errorDescription() const {
    switch (kind_) {
    case Kind::unexpectedAnswer: return QStringLiteral("The update server did not respond as expected.");
    case Kind::unreadable: return QStringLiteral("The update information could not be read.");
    case Kind::invalidFeed: return QStringLiteral("The update feed address is not valid.");
    case Kind::transport:
    case Kind::notJson:
    case Kind::malformed:
    case Kind::toolFailed: return detail_;
    }
    return detail_;
}
