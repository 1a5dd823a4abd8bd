#pragma once

#include <QString>
#include <QStringList>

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

// The folders above which the application builds no path of its own: the
// five above and the two under the configuration home ("Tamsel" and
// "renholt"). A link the user made at one of them (a folder moved to another
// disk) is followed; every folder below one is the application's, reached
// without following a link (FolderHandle::reach). The runtime folder is left
// out when the session names none.
QStringList topFolders();

}  // namespace XdgPaths
