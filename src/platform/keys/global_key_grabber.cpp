/*
 * Turns each reason a key combination could not be taken or kept into a sentence.
 */
#include "platform/keys/global_key_grabber.h"

QString errorDescription(KeyGrabError error) {
    // There is no default case, so the compiler can point out a new enumerator without a sentence;
    // a value outside the enumeration falls through to the empty string below.
    switch (error) {
    case KeyGrabError::noConnection: return QStringLiteral("There is no X display to take keys from.");
    case KeyGrabError::needsX11: return QStringLiteral("This Wayland session offers no shortcuts portal, and lets no client take keys from the desktop.");
    case KeyGrabError::taken: return QStringLiteral("Another client holds that key combination.");
    case KeyGrabError::noSuchKey: return QStringLiteral("The keyboard has no key at that position.");
    case KeyGrabError::declined: return QStringLiteral("The shortcuts were turned down in the desktop's dialog.");
    case KeyGrabError::refused: return QStringLiteral("The desktop would not bind the shortcuts.");
    case KeyGrabError::ended: return QStringLiteral("The desktop ended the shortcuts.");
    }
    return {};
}
