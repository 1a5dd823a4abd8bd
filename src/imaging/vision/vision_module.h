#pragma once

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

#include <memory>
#include <optional>
#include <vector>

// Face detection and dense optical flow live in a small shared module of
// ours, liborlune_vision.so beside the executable, opened the first time one
// of them is needed. OpenCV's objdetect and video modules bring its dnn,
// calib3d, protobuf and LAPACK with them, and loading those at every launch
// costs more than the first window needs in all. This header is the whole
// interface across that boundary; the pictures going in are already grey and
// small, so converting and scaling stay on this side.

// A dense optical-flow estimator. Not thread-safe: one per user.
class DenseFlow {
public:
    virtual ~DenseFlow() = default;

    // The flow from `fromGrey` to `toGrey` (8-bit grey, the same size), in
    // pixels per pixel as CV_32FC2; empty when it cannot be estimated.
    virtual cv::Mat estimate(const cv::Mat& fromGrey, const cv::Mat& toGrey) = 0;
};

class VisionModule {
public:
    // Frontal faces in an 8-bit grey picture, each at least `smallest` pixels
    // on a side, in the detector's order; nothing when the face cascade cannot
    // be loaded. Any thread: every thread loads a classifier of its own.
    virtual std::optional<std::vector<cv::Rect>> frontalFaces(const cv::Mat& grey, int smallest) const = 0;

    // A new estimator of the fastest kind (DIS, ultra-fast preset).
    virtual std::unique_ptr<DenseFlow> denseFlow() const = 0;

    // The module, opened on the first call; null when it cannot be opened
    // (said once in the log). Any thread.
    static const VisionModule* loaded();

protected:
    ~VisionModule() = default;
};

// The module's one exported symbol.
#define ORLUNE_VISION_MODULE_ENTRY "orlune_vision_module"
#define ORLUNE_VISION_MODULE_FILE "liborlune_vision.so"
