#pragma once

#include <QString>
#include <QStringList>

// Movies a crash cut short: a recording writes a hidden part file in the
// capture folder, fragment by fragment, and names it only when it finishes.
// A part file found later is what is left of a recording the application
// never finished.
namespace RecordingRecovery {

// Part files in `folder` now; quick (names only), so it can be taken before
// any new recording begins.
QStringList partFiles(const QString& folder);

struct Outcome {
    QStringList recovered;  // capture paths of the movies published
    int removed = 0;        // part files without a complete fragment, deleted
};

// Publishes each part file that holds at least one complete fragment under a
// free capture name (cut after its last complete fragment, named for the time
// it was last written), and deletes the others. Any thread; blocking.
Outcome recover(const QStringList& partPaths, const QString& folder);

}  // namespace RecordingRecovery
