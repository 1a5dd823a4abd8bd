#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <chrono>

// Hidden files a crash left behind while a file was being written: each
// writer makes its file under a hidden temporary name in the destination
// folder and moves it to its capture name when it is complete, so a file
// still under such a name long after it was last written belongs to no
// running writer. The names (six random letters or digits in place of the X):
//   ".screenshot-XXXXXX.png"         a screenshot
//   ".export-XXXXXX.<ext>.part"      an exported photo
//   ".Orlune-XXXXXX.<ext>.part"      a camera photo
//   ".orlune-cleanup-<uuid>.mov"     a clip's speech clean-up (the clip stays)
//   ".moving-XXXXXX"                 a copy between two disks (the original stays)
// Recording parts are not among them: what they hold is recovered instead.
namespace LeftoverSweep {

// A leftover is left alone for this long after it was last written: a writer
// of another instance or of this one may still be at work on it.
inline constexpr std::chrono::seconds kMinimumAge{60};

bool isLeftoverName(const QString& fileName);

// Removes the leftovers in `folders` last written before `now` less
// kMinimumAge; links, other users' files and other names stay, and a folder
// that is itself a link is left alone (logged). The paths removed; each is
// logged.
// Any thread; blocking.
QStringList sweep(const QStringList& folders, const QDateTime& now = QDateTime::currentDateTimeUtc());

}  // namespace LeftoverSweep
