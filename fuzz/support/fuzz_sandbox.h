#pragma once

#include <QString>
#include <QStringList>

// The one folder a fuzz target may write in. On first use it makes a fresh
// temporary folder and points the home, the XDG folders and TMPDIR into it,
// so whatever the code under test writes lands there; it is removed when the
// process ends.
namespace FuzzSandbox {

// The sandbox folder, made on first call.
QString folder();

// A fresh empty folder inside the sandbox for one input (the previous
// input's is removed).
QString freshWorkFolder();

// Every file and folder below `folder`, relative to it, sorted.
QStringList entriesBelow(const QString& folder);

}  // namespace FuzzSandbox
