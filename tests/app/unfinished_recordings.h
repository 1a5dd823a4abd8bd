#pragma once

#include "camera/engines/video_engine.h"
#include "screen/screen_capture_writer.h"
#include "support/block_until.h"
#include "support/media/synthetic_frames.h"

#include <opencv2/core.hpp>

#include <QDir>
#include <QFile>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

// Recordings of the camera and of the screen left unfinished, as a crash, a
// kill or a hurried end leaves them, for the tests of what becomes of them.
namespace UnfinishedRecordings {

enum class Recorder { camera, screen };

inline const char* name(Recorder recorder) { return recorder == Recorder::camera ? "camera" : "screen"; }

inline QStringList partsIn(const QString& folder) {
    QStringList parts;
    for (const QString& file : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        if (VideoEngine::isRecordingPartFile(file) || ScreenCaptureWriter::isPartFile(file)) parts << file;
    return parts;
}

// A recording in progress of `frames` pictures at 30 a second, with sound,
// into `folder`; `then` runs while it still records, and the recorder goes
// unfinished afterwards.
inline void recordUnfinished(Recorder recorder, const QString& folder, int frames,
                             const std::function<void()>& then = {}) {
    SyntheticCamera camera;
    if (recorder == Recorder::camera) {
        auto engine = std::make_unique<VideoEngine>(CaptureMode::video);
        CaptureContext context;
        context.dimensions = QSizeF(camera.width, camera.height);
        context.frameRate = camera.rate;
        context.outputDirectory = folder;
        if (!engine->begin(context)) return;
        for (int i = 0; i < frames; ++i) {
            blockUntil([&] { return engine->framesInFlight() < 2; });
            engine->receive(camera.frame(i));
            engine->receive(camera.tone(i, 1 / camera.rate));
        }
        blockUntil([&] { return engine->framesInFlight() == 0; });
        if (then) then();
        return;
    }
    ScreenCaptureWriter::Plan plan;
    plan.folder = folder;
    plan.container = MovieContainer::mov;
    plan.frameSize = QSize(camera.width, camera.height);
    plan.settings.width = camera.width;
    plan.settings.height = camera.height;
    plan.settings.frameRate = camera.rate;
    auto writer = std::make_unique<ScreenCaptureWriter>(plan, nullptr);
    if (!writer->open(true)) return;
    for (int i = 0; i < frames; ++i) {
        blockUntil([&] { return writer->picturesWaiting() < 2; });
        const auto at = std::chrono::nanoseconds(std::llround(i * 1e9 / camera.rate));
        ScreenVideoBuffer picture;
        picture.pixels = camera.frame(i).pixels;
        picture.time = at;
        writer->video(std::move(picture));
        ScreenAudioBuffer sound;
        sound.sound = camera.tone(i, 1 / camera.rate, 48000);
        sound.time = at;
        writer->audio(std::move(sound));
    }
    blockUntil([&] { return writer->picturesWaiting() == 0 && writer->framesWritten() == frames; });
    if (then) then();
}

// The part file a kill leaves: its bytes as they stand while the recorder
// still runs, under the recorder's own kind of name.
inline QByteArray partCutShort(Recorder recorder, const QString& scratch, int frames) {
    QByteArray bytes;
    recordUnfinished(recorder, scratch, frames, [&] {
        const QStringList parts = partsIn(scratch);
        if (parts.size() != 1) return;
        QFile part(QDir(scratch).filePath(parts.front()));
        if (part.open(QIODevice::ReadOnly)) bytes = part.readAll();
    });
    for (const QString& part : partsIn(scratch)) QFile::remove(QDir(scratch).filePath(part));
    return bytes;
}

inline QString partName(Recorder recorder, const QString& id) {
    return (recorder == Recorder::camera ? QStringLiteral(".orlune-recording-") : QStringLiteral(".orlune-screen-")) +
           id + QStringLiteral(".part");
}

}  // namespace UnfinishedRecordings
