/*
 * Blurs the background of each frame while a transition kept in the processor climbs towards 1, so
 * the blur deepens over the first frames and then holds. The mask is made anew for each frame.
 */
#include "camera/engines/cinematic_engine.h"

#include "looks/portrait_processor.h"

#include <algorithm>

namespace {

// Faces are looked for on one frame in ten: people do not move far in a
// third of a second, and detection is the costly part.
constexpr int kFaceDetectionInterval = 10;

}  // namespace

CinematicEngine::CinematicEngine(CinematicSettings settings, MovieSettings movie, Hooks hooks)
    : VideoEngine(CaptureMode::cinematic, std::move(movie), std::move(hooks)),
      pullSeconds_(settings.pullSeconds),
      blurRadius_(settings.blurRadius) {}

// Stopped here because, once the base destructor runs, the processor is gone and transform() no
// longer reaches this class.
CinematicEngine::~CinematicEngine() { stopWriting(); }

float CinematicEngine::clampedRadius(float radius) { return std::clamp(radius, 2.0f, 30.0f); }

float CinematicEngine::focusPullRadius(float radius, double transition) {
    const double t = std::clamp(transition, 0.0, 1.0);
    const double eased = t * t * (3 - 2 * t);
    // With radius 14, transitions 0, 0.5 and 1 give 6, 10 and 14.
    return float(radius * (eased * 8 + 6) / 14);
}

std::vector<cv::Mat> CinematicEngine::transform(const cv::Mat& image, const CaptureContext& context) {
    ++frameCount_;
    // Counting starts before the test, so frames 1, 11 and 21 are searched, the very first
    // included.
    if (frameCount_ % kFaceDetectionInterval == 1) processor_.detectFaces(image);
    const double rate = context.frameRate <= 1 ? 1.0 : context.frameRate;
    // At 30 frames per second each frame adds about 0.053, so a pull from 0 is complete on frame
    // 19.
    processor_.setTransition(std::min(1.0, processor_.transition() + 1.6 / rate));

    const float radius = clampedRadius(focusPullRadius(blurRadius_, processor_.transition()));
    const auto mask = PortraitProcessor::personMask(image, PortraitProcessor::Quality::balanced);
    // Without a mask the frame passes unblurred, though the transition has already advanced.
    if (!mask) return {image};
    return {PortraitProcessor::composite(image, *mask, radius)};
}
