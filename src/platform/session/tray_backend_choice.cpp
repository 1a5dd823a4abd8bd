/*
 * Picks the tray from the toolkit alone; waylandSession and the forced backends play no part.
 */
#include "platform/session/tray_backend_choice.h"

TrayBackend chooseTrayBackend(const SessionFacts& facts) {
    switch (facts.toolkit) {
    case SessionFacts::Toolkit::x11:
    case SessionFacts::Toolkit::wayland: return TrayBackend::desktopTray;
    case SessionFacts::Toolkit::other: break;
    }
    return TrayBackend::none;
}
