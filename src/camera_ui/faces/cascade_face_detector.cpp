/*
 * Runs the frontal-face search on a BGRA picture and turns the pixel rectangles it finds into
 * boxes normalised by the picture's size.
 */
#include "camera_ui/faces/cascade_face_detector.h"

#include "imaging/face_detector.h"

#include <opencv2/core.hpp>

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcFaceGuide, "com.renholt.tamsel.faceguide")

std::vector<DetectedFace> CascadeFaceDetector::detect(const cv::Mat& bgra) {
    if (bgra.empty() || bgra.type() != CV_8UC4) return {};
    std::vector<cv::Rect> found;
    try {
        found = Imaging::detectFrontalFaces(bgra);
    } catch (const cv::Exception& error) {
        // A failed search is an empty result: the boxes go, nothing else happens.
        qCWarning(lcFaceGuide) << "face search failed:" << error.what();
        return {};
    }
    // Doubles keep the divisions below from being integer ones: x = 320 in a picture 1280 wide
    // gives 0.25, not 0.
    const double width = bgra.cols;
    const double height = bgra.rows;
    std::vector<DetectedFace> faces;
    faces.reserve(found.size());
    for (const cv::Rect& face : found)
        faces.push_back({QRectF(face.x / width, face.y / height, face.width / width, face.height / height), 1.0});
    return faces;
}
