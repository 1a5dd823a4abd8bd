#pragma once

#include "library/recording_recovery_error.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <expected>
#include <functional>

// Movies that were never finished. A recording (the camera's or the
// screen's) writes a hidden part file in its folder, fragment by fragment,
// and names it only when it finishes; a part file found later is what is
// left of a recording the application never finished (a crash, a kill, a
// logout), or one whose disk filled up. Everything in it up to its last
// complete fragment plays.
namespace RecordingRecovery {

// Whether a file name is the hidden part of a movie being written; each
// recorder names its own.
using PartNameRule = std::function<bool(const QString& fileName)>;

// The part files in `folders` now (a folder named twice is read once). Quick
// (names only), so it can be taken before any new recording begins.
QStringList partFiles(const QStringList& folders, const PartNameRule& isPart);

// A part cut back to its complete fragments and published.
struct Kept {
    QString path;       // the capture name it was published under
    int fragments = 0;  // the complete fragments it holds
};

// Cuts the part at `partPath` after its last complete fragment and publishes
// it in `folder` under a free capture name for `named`. A part with no
// complete fragment is removed and gives `empty`. Links are refused. Any
// thread; blocking.
std::expected<Kept, RecordingRecoveryError> keepCompleteFragments(const QString& partPath, const QString& folder,
                                                                  const QDateTime& named);

struct Outcome {
    QStringList recovered;  // capture paths of the movies published
    int removed = 0;        // part files without a complete fragment, deleted
};

// Keeps what each part holds, published in the part's own folder and named
// for the time it was last written; removes the parts that hold nothing.
// Each is logged. Any thread; blocking.
Outcome recover(const QStringList& partPaths);

}  // namespace RecordingRecovery
