#include "platform/global_key_grabber.h"

QString keyGrabErrorDescription(KeyGrabError error) {
    switch (error) {
    case KeyGrabError::noConnection: return QStringLiteral("There is no X display to take keys from.");
    case KeyGrabError::needsX11: return QStringLiteral("A Wayland session lets no client take keys from the desktop.");
    case KeyGrabError::taken: return QStringLiteral("Another client holds that key combination.");
    case KeyGrabError::noSuchKey: return QStringLiteral("The keyboard has no key at that position.");
    }
    return {};
}
