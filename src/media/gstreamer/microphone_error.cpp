/*
 * Words a microphone error as an English sentence according to its kind; the stored detail is used
 * for cannotOpen and failed alone.
 */
#include "media/gstreamer/microphone_error.h"

QString MicrophoneError::errorDescription() const {
    switch (kind_) {
    case Kind::noMicrophone: return QStringLiteral("No microphone was found.");
    case Kind::cannotOpen: return QStringLiteral("The microphone %1 could not be opened.").arg(detail_);
    case Kind::noConversion: return QStringLiteral("The sound conversion elements are not installed.");
    case Kind::cannotConnect: return QStringLiteral("The microphone could not be connected to the sound conversion.");
    case Kind::notStarted: return QStringLiteral("The microphone could not be started.");
    // Leaves the switch so that the detail, if present, becomes the whole message.
    case Kind::failed: break;
    }
    return detail_.isEmpty() ? QStringLiteral("The microphone failed.") : detail_;
}
