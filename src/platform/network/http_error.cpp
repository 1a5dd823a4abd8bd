/*
 * Picks the sentence to show by kind: transport and answer errors prefer their detail, while an
 * unavailable one keeps its fixed text.
 */
#include "platform/network/http_error.h"

QString HttpError::errorDescription() const {
    switch (kind_) {
    case Kind::unavailable: return QStringLiteral("The network library could not be loaded.");
    case Kind::transport:
        return detail_.isEmpty() ? QStringLiteral("The server could not be reached.") : detail_;
    case Kind::answer:
        return detail_.isEmpty() ? QStringLiteral("The server's answer could not be read.") : detail_;
    }
    return {};
}
