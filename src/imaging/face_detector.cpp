#include "imaging/face_detector.h"

#include "imaging/vision/vision_module.h"

#include <opencv2/imgproc.hpp>

#include <QLoggingCategory>

#include <algorithm>
#include <cmath>
#include <string>

Q_LOGGING_CATEGORY(lcFaces, "com.renholt.tamsel.faces")

namespace Imaging {
namespace {

// Detection runs on a copy no wider than this; faces are still found at a
// tenth of the frame's width, and large frames cost far less.
constexpr int kDetectionWidth = 640;

}  // namespace

std::vector<cv::Rect> detectFrontalFaces(const cv::Mat& bgra) {
    if (bgra.empty() || bgra.type() != CV_8UC4) return {};
    const VisionModule* vision = VisionModule::loaded();
    if (!vision) return {};

    const double scale = bgra.cols > kDetectionWidth ? static_cast<double>(kDetectionWidth) / bgra.cols : 1.0;
    cv::Mat gray;
    cv::cvtColor(bgra, gray, cv::COLOR_BGRA2GRAY);
    if (scale < 1.0) cv::resize(gray, gray, cv::Size(), scale, scale, cv::INTER_AREA);
    cv::equalizeHist(gray, gray);

    const int smallest = std::max(24, std::min(gray.cols, gray.rows) / 12);
    const auto found = vision->frontalFaces(gray, smallest);
    if (!found) {
        // Every thread loads its own cascade; say so once per thread, as it finds it missing.
        thread_local bool reported = false;
        if (!reported) qCWarning(lcFaces) << "face cascade could not be loaded";
        reported = true;
        return {};
    }

    const cv::Rect bounds(0, 0, bgra.cols, bgra.rows);
    std::vector<cv::Rect> faces;
    faces.reserve(found->size());
    for (const cv::Rect& face : *found) {
        const cv::Rect scaled(static_cast<int>(std::lround(face.x / scale)), static_cast<int>(std::lround(face.y / scale)),
                              static_cast<int>(std::lround(face.width / scale)),
                              static_cast<int>(std::lround(face.height / scale)));
        const cv::Rect clipped = scaled & bounds;
        if (!clipped.empty()) faces.push_back(clipped);
    }
    return faces;
}

}  // namespace Imaging
