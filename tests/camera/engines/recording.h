#pragma once

#include "camera/engines/video_engine.h"
#include "support/block_until.h"
#include "support/media/synthetic_frames.h"

// A live camera sends its frames a frame time apart, and the engine drops a
// frame while a few wait for the writer. A test feeds frames as fast as it
// can, so it holds the next one back while two wait: a busy machine then
// slows the recording down instead of losing frames.
inline void waitForWriter(const VideoEngine& engine) {
    static_cast<void>(blockUntil([&engine] { return engine.framesInFlight() < 2; }));
}

// Records `count` frames of `camera` through `engine` (with a second of sound
// alongside when `withSound`) and waits for the finished movie.
inline VideoEngine::FinishResult recordFrames(VideoEngine& engine, const SyntheticCamera& camera, int count,
                                              bool withSound = false) {
    CaptureContext context;
    context.dimensions = QSizeF(camera.width, camera.height);
    context.frameRate = camera.rate;
    if (auto begun = engine.begin(context); !begun) return std::unexpected(begun.error());
    for (int i = 0; i < count; ++i) {
        waitForWriter(engine);
        engine.receive(camera.frame(i));
        if (withSound) engine.receive(camera.tone(i, 1 / camera.rate));
    }
    QFuture<VideoEngine::FinishResult> future = engine.finish();
    future.waitForFinished();
    return future.result();
}
