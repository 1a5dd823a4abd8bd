#pragma once

#include "core/editor_error.h"
#include "editing/audio_cleanup_settings.h"

#include <QFuture>
#include <QString>
#include <QStringList>

#include <expected>
#include <functional>
#include <span>
#include <vector>

// Makes recorded speech in a clip clearer: its sound runs through a fixed
// chain (high-pass against rumble, noise gate, presence lift at 3 kHz,
// compressor with make-up gain, clamp) into a new movie in a private work
// folder. The source file is never changed.
namespace AudioCleanup {

// Receives 0.35 once sound is flowing, 0.7 when all of it is cleaned and
// encoded, and 1.0 when the new movie is complete; from the clean-up's
// thread, never the main one.
using Progress = std::function<void(double)>;

// One channel cleaned in one pass from fresh stage state: a new sequence of
// the same length. Pure.
std::vector<float> filter(std::span<const float> samples, float sampleRate, const Settings& settings);

// The folder, this user's alone, where cleaned clips wait until the editor
// saves one as a capture or lets it go: "$XDG_RUNTIME_DIR/Tamsel/cleanup",
// else the cache's "cleanup".
QString workFolder();

// Writes a new "Orlune-<seconds>.mov" in the work folder, never among the
// captures (the editor's Save a Copy makes the capture): the clip's
// first sound track cleaned (AAC at 128 kb/s, at its own rate and channel
// count, starting where it started), its picture and further sound tracks
// copied as stored. Gives the new file's path. Runs on the thread
// "orlune.editing.audio", one clean-up after another; any thread may call it.
QFuture<std::expected<QString, EditorError>> process(const QString& path, const Settings& settings,
                                                    Progress progress = {});

// Removes what an earlier process left in the work folder when it ended
// during a clean-up (the hidden movie being written) or before the editor
// saved or let go of a cleaned clip: the folder holds nothing that outlives
// its process. Runs on the clean-up thread, so before any clean-up asked for
// later; gives the paths removed, each logged. Links and folders stay.
QFuture<QStringList> discardLeftovers();

// Whether the clip at `path` has a sound track to clean up (false when it
// cannot be opened). Opens the file: call it off the main thread.
bool hasSound(const QString& path);

}  // namespace AudioCleanup
