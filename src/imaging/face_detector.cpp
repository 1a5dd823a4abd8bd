#include "imaging/face_detector.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <QLoggingCategory>

#include <algorithm>
#include <cmath>
#include <string>

Q_LOGGING_CATEGORY(lcFaces, "com.renholt.tamsel.faces")

namespace Imaging {
namespace {

constexpr const char* kCascadePath = "/usr/share/opencv4/haarcascades/haarcascade_frontalface_default.xml";
// Detection runs on a copy no wider than this; faces are still found at a
// tenth of the frame's width, and large frames cost far less.
constexpr int kDetectionWidth = 640;

cv::CascadeClassifier* threadClassifier() {
    thread_local cv::CascadeClassifier classifier;
    thread_local bool tried = false;
    if (!tried) {
        tried = true;
        if (!classifier.load(kCascadePath)) qCWarning(lcFaces) << "face cascade not found at" << kCascadePath;
    }
    return classifier.empty() ? nullptr : &classifier;
}

}  // namespace

std::vector<cv::Rect> detectFrontalFaces(const cv::Mat& bgra) {
    if (bgra.empty() || bgra.type() != CV_8UC4) return {};
    cv::CascadeClassifier* classifier = threadClassifier();
    if (!classifier) return {};

    const double scale = bgra.cols > kDetectionWidth ? static_cast<double>(kDetectionWidth) / bgra.cols : 1.0;
    cv::Mat gray;
    cv::cvtColor(bgra, gray, cv::COLOR_BGRA2GRAY);
    if (scale < 1.0) cv::resize(gray, gray, cv::Size(), scale, scale, cv::INTER_AREA);
    cv::equalizeHist(gray, gray);

    std::vector<cv::Rect> found;
    const int smallest = std::max(24, std::min(gray.cols, gray.rows) / 12);
    classifier->detectMultiScale(gray, found, 1.1, 4, 0, cv::Size(smallest, smallest));

    const cv::Rect bounds(0, 0, bgra.cols, bgra.rows);
    std::vector<cv::Rect> faces;
    faces.reserve(found.size());
    for (const cv::Rect& face : found) {
        const cv::Rect scaled(static_cast<int>(std::lround(face.x / scale)), static_cast<int>(std::lround(face.y / scale)),
                              static_cast<int>(std::lround(face.width / scale)),
                              static_cast<int>(std::lround(face.height / scale)));
        const cv::Rect clipped = scaled & bounds;
        if (!clipped.empty()) faces.push_back(clipped);
    }
    return faces;
}

}  // namespace Imaging
