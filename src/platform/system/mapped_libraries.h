#pragma once

#include <QStringList>

// The shared libraries the process has mapped now, as /proc/self/maps lists
// them: each file name once (libQt6Core.so.6, not its folder), sorted. Every
// library mapped at a moment costs the launch its loading and relocation, so
// the start-up writes them down at the first picture. Any thread; an empty
// list when the system does not say.
namespace MappedLibraries {

QStringList now();

// The file names of the libraries in the text of a maps file.
QStringList in(const QByteArray& maps);

}  // namespace MappedLibraries
