#pragma once

#include "camera/engines/video_engine.h"
#include "looks/cinematic_processor.h"

// The settings of one cinematic recording.
struct CinematicSettings {
    float blurRadius = 14.0f;
    float pullSeconds = 1.2f;
};

// Cinematic: the background behind the people in every frame is blurred;
// sound and timing as in the video engine.
class CinematicEngine final : public VideoEngine {
public:
    explicit CinematicEngine(CinematicSettings settings = {}, MovieSettings movie = {}, Hooks hooks = {});
    ~CinematicEngine() override;

    float pullSeconds() const { return pullSeconds_; }
    float blurRadius() const { return blurRadius_; }

    // Frames transformed so far.
    int frameCount() const { return frameCount_; }

    // The blur radius actually used: limited to 2 … 30.
    static float clampedRadius(float radius);
    // The radius during a focus pull at `transition` (0 … 1): it eases from
    // 6/14 of the radius up to the full radius.
    static float focusPullRadius(float radius, double transition);

    std::vector<cv::Mat> transform(const cv::Mat& image, const CaptureContext& context) override;

private:
    CinematicProcessor processor_;
    const float pullSeconds_;
    const float blurRadius_;
    int frameCount_ = 0;
};
