#pragma once

#include "camera/engines/video_engine.h"

#include <algorithm>

// Time lapse: one camera frame in `stride` is kept (the stride-th, the
// 2 × stride-th, …) and the kept frames play at 30 per second, so a camera at
// 30 frames per second with stride 15 gives a movie 15 times faster. No sound.
class TimeLapseEngine final : public VideoEngine {
public:
    // Keeps one frame in `stride`.
    explicit TimeLapseEngine(int stride = 15, MovieSettings movie = {}, Hooks hooks = {});
    ~TimeLapseEngine() override;

    int stride() const { return stride_; }

    double outputFrameRate() const override { return 30; }
    int frameStride() const override { return std::max(1, stride_); }
    bool wantsAudio() const override { return false; }
    bool stampsCaptureTimes() const override { return false; }

private:
    const int stride_;
};
