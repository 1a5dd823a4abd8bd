#pragma once

#include "camera/engines/video_engine.h"
#include "looks/cinematic_processor.h"

// Cinematic: the background behind the people in every frame is blurred;
// sound and timing as in the video engine.
class CinematicEngine final : public VideoEngine {
public:
    CinematicEngine();
    ~CinematicEngine() override;

    // Set by the coordinator before begin().
    float pullSeconds() const { return pullSeconds_; }
    void setPullSeconds(float seconds) { pullSeconds_ = seconds; }
    float blurRadius() const { return blurRadius_; }
    void setBlurRadius(float radius) { blurRadius_ = radius; }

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
    float pullSeconds_ = 1.2f;
    float blurRadius_ = 14.0f;
    int frameCount_ = 0;
};
