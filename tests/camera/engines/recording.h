#pragma once

#include "camera/engines/video_engine.h"
#include "support/media/synthetic_frames.h"

// Records `count` frames of `camera` through `engine` (with a second of sound
// alongside when `withSound`) and waits for the finished movie.
inline VideoEngine::FinishResult recordFrames(VideoEngine& engine, const SyntheticCamera& camera, int count,
                                              bool withSound = false) {
    CaptureContext context;
    context.dimensions = QSizeF(camera.width, camera.height);
    context.frameRate = camera.rate;
    if (auto begun = engine.begin(context); !begun) return std::unexpected(begun.error());
    for (int i = 0; i < count; ++i) {
        engine.receive(camera.frame(i));
        if (withSound) engine.receive(camera.tone(i, 1 / camera.rate));
    }
    QFuture<VideoEngine::FinishResult> future = engine.finish();
    future.waitForFinished();
    return future.result();
}
