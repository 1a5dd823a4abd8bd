/*
 * Words an error by its kind: transport and unreadableFile show the stored detail itself, http
 * sets it in a sentence, the others have fixed text.
 */
#include "services/backend/backend_error.h"

QString BackendError::errorDescription() const {
    switch (kind_) {
    case Kind::http: return QStringLiteral("The server replied %1.").arg(detail_);
    case Kind::malformed: return QStringLiteral("The server's reply could not be read.");
    case Kind::transport:
    case Kind::unreadableFile: return detail_;
    case Kind::notConfigured: return QStringLiteral("The backend is not set up.");
    }
    return detail_;
}
