#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The camera's shutter sound: the bundled "shutter.aiff" (in the "Sounds"
// folder of the resources, or at their top level). Its contents are read once
// per process and kept as a WAV copy in the cache folder, because the
// desktop's sound player reads WAV and Ogg Vorbis, not AIFF.
namespace ShutterSound {

// The playable copy, made on first use; nothing when the resource is missing
// or unreadable, and then no shutter sound is played.
const std::optional<QString>& sound();

// The same sound as a 16-bit PCM WAV file; nothing unless `aiff` is an
// uncompressed AIFF file of 8- or 16-bit samples.
std::optional<QByteArray> wavFromAiff(const QByteArray& aiff);

}  // namespace ShutterSound
