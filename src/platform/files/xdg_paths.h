#pragma once

#include <QString>

// The application's own folders under the XDG base directories. Each is read
// from the environment on every call (tests give every case its own HOME) and
// none is created here.
namespace XdgPaths {

QString appData();        // $XDG_DATA_HOME/Tamsel: profiles, the photo library, problem reports
QString appState();       // $XDG_STATE_HOME/Tamsel: the boot trace and other logs
QString appCache();       // $XDG_CACHE_HOME/Tamsel
QString groupContainer(); // $XDG_DATA_HOME/Tamsel/group: files shared with widgets
QString configHome();     // $XDG_CONFIG_HOME
// $XDG_RUNTIME_DIR/Tamsel: the user's private runtime folder; empty when the
// session names none (or not as an absolute path).
QString appRuntime();

}  // namespace XdgPaths
