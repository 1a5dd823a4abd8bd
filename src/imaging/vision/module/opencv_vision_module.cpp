// The vision module itself (see imaging/vision/vision_module.h): built as a
// shared library of its own, the only code of ours that links OpenCV's
// objdetect and video modules.
#include "imaging/vision/vision_module.h"

#include <opencv2/objdetect.hpp>
#include <opencv2/video/tracking.hpp>

namespace {

constexpr const char* kCascadePath = "/usr/share/opencv4/haarcascades/haarcascade_frontalface_default.xml";

class DisFlow final : public DenseFlow {
public:
    cv::Mat estimate(const cv::Mat& fromGrey, const cv::Mat& toGrey) override {
        cv::Mat flow;
        dis_->calc(fromGrey, toGrey, flow);
        return flow;
    }

private:
    cv::Ptr<cv::DISOpticalFlow> dis_ = cv::DISOpticalFlow::create(cv::DISOpticalFlow::PRESET_ULTRAFAST);
};

class OpenCvVisionModule final : public VisionModule {
public:
    std::optional<std::vector<cv::Rect>> frontalFaces(const cv::Mat& grey, int smallest) const override {
        // The classifier is not thread-safe.
        thread_local cv::CascadeClassifier classifier;
        thread_local const bool loaded = classifier.load(kCascadePath);
        if (!loaded || classifier.empty()) return std::nullopt;
        std::vector<cv::Rect> found;
        classifier.detectMultiScale(grey, found, 1.1, 4, 0, cv::Size(smallest, smallest));
        return found;
    }

    std::unique_ptr<DenseFlow> denseFlow() const override { return std::make_unique<DisFlow>(); }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const VisionModule* orlune_vision_module() {
    static const OpenCvVisionModule module;
    return &module;
}
