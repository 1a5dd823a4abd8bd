#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The last step of installing into the applications folder, taken by the new
// copy once it runs: "--finish-move <old install>" on its command line moves
// the old copy to the Trash. Only this process's own command line counts (a
// later launch's arguments come from any program of the user), and only a
// folder that is an install (it holds orlune-install.json), not a link, and
// not the running install itself.
namespace FinishMove {

inline constexpr auto kOption = "--finish-move";

// Moves the old install named in `arguments` to the Trash through
// `moveToTrash`; true when it went. `ownRoot` is the running install.
bool handle(const QStringList& arguments, bool fromLaterLaunch, const QString& ownRoot,
            const std::function<bool(const QString& path)>& moveToTrash);

}  // namespace FinishMove
