/*
 * Words each shortcut problem as one sentence for the settings, putting in the combination or the
 * earlier action's title where the sentence names them.
 */
#include "core/hotkey_error.h"

QString HotkeyError::errorDescription() const {
    switch (kind_) {
    case Kind::notInstalled: return QStringLiteral("The shortcuts could not be installed.");
    case Kind::needsX11: return QStringLiteral("System-wide shortcuts need an X11 session or a desktop that offers the shortcuts portal.");
    case Kind::inUse: return QStringLiteral("%1 is already in use by another app.").arg(combination_);
    case Kind::noDisplay: return QStringLiteral("No X display answered, so the shortcuts could not be installed.");
    case Kind::noSuchKey: return QStringLiteral("This keyboard has no key for %1.").arg(combination_);
    case Kind::declined:
        return QStringLiteral("The shortcuts were turned down in the desktop's dialog, so they do nothing.");
    case Kind::desktopRefused: return QStringLiteral("The desktop would not take the shortcuts.");
    case Kind::desktopEnded: return QStringLiteral("The desktop ended the shortcuts, so they do nothing now.");
    // The two-argument arg() fills both places in one pass, so a "%2" inside the combination would
    // stay as text.
    case Kind::duplicate:
        return QStringLiteral("%1 is already used for \u201C%2\u201D.").arg(combination_, earlierTitle_);
    }
    // Reached only by a value outside the enumeration, since each Kind returns above.
    return {};
}
