#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// A stand-in install for the offer's tests: orlune-install.json, bin/orlune
// (a script that writes its arguments, one a line, to `marker` and its
// process id beside it, then stays up), a private file and a relative link.
namespace InstallTree {

void write(const QString& root, const QString& marker, int programMode = 0755);

// Every entry below `root`: its path, type, permission bits, a link's target
// as written and a file's bytes. Equal listings, equal trees, wherever they lie.
QStringList listing(const QString& root);

// The arguments the program was started with, once it wrote them.
QStringList markerArguments(const QString& marker);

// Ends the program started from the install, if it ran.
void stopProgram(const QString& marker);

}  // namespace InstallTree
