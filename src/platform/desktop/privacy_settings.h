#pragma once

#include <QByteArray>
#include <QString>

// The desktop's camera privacy page. Only GNOME has one that can be opened by
// name: its control centre, started with the page as its argument.
namespace PrivacySettings {

inline constexpr const char* kProgram = "gnome-control-center";

// Whether the page can be opened: the desktop (a colon-separated
// XDG_CURRENT_DESKTOP) names GNOME and the program is on PATH.
bool isAvailable();
bool isAvailable(const QByteArray& currentDesktop);

// Starts the control centre on its camera page, detached; does nothing when
// the page is not available. A launch that fails is logged: there is nothing
// else the caller could do.
void openCameraPage();

}  // namespace PrivacySettings
