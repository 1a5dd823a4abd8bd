/*
 * Turns an error's kind and optional detail into the sentence shown for it.
 */
#include "platform/screen/screen_capture_service.h"

// Only unavailable, noWindowPicker and grabFailed work the detail in, each with a wording for when
// it is empty; the other kinds ignore it.
QString ScreenCaptureError::errorDescription() const {
    switch (kind_) {
    case Kind::unavailable:
        return detail_.isEmpty() ? QStringLiteral("The screen cannot be captured here.")
                                 : QStringLiteral("The screen cannot be captured here: %1").arg(detail_);
    case Kind::noDisplay: return QStringLiteral("That display is no longer connected.");
    case Kind::noWindow: return QStringLiteral("That window is no longer on screen.");
    case Kind::emptyRegion: return QStringLiteral("The region lies outside its display.");
    case Kind::cancelled: return QStringLiteral("The screenshot was cancelled.");
    case Kind::windowsNeedX11: return QStringLiteral("Window screenshots need an X11 session.");
    case Kind::noWindowPicker:
        // The detail goes inside brackets in mid-sentence, so one closing full stop is cut: "Not
        // supported." becomes "(Not supported)".
        return detail_.isEmpty()
                   ? QStringLiteral("This desktop cannot let you pick a window. Capture the screen or a region instead.")
                   : QStringLiteral("This desktop cannot let you pick a window (%1). Capture the screen or a region "
                                    "instead.")
                         .arg(detail_.endsWith(QLatin1Char('.')) ? detail_.chopped(1) : detail_);
    // Leaves the switch for the general wording below, which also gives the function a return
    // after the switch.
    case Kind::grabFailed: break;
    }
    return detail_.isEmpty() ? QStringLiteral("The screen could not be captured.")
                             : QStringLiteral("The screen could not be captured: %1").arg(detail_);
}
