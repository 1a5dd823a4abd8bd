#pragma once

#include <opencv2/core/mat.hpp>

#include <QRectF>

#include <vector>

// One face found in a picture: its box in normalised coordinates (0 to 1 on
// both axes, origin at the top left of the picture) and how sure the detector
// is of it, from 0 to 1.
struct DetectedFace {
    QRectF box;
    double confidence = 0;

    bool operator==(const DetectedFace&) const = default;
};

// Finds faces in camera frames for the face guide. It is called on the guide's
// worker thread, one frame at a time; an implementation that cannot run (a
// missing model, a failed search) returns no faces.
class FaceDetector {
public:
    virtual ~FaceDetector() = default;

    // The faces of a BGRA picture (CV_8UC4), in the detector's order.
    virtual std::vector<DetectedFace> detect(const cv::Mat& bgra) = 0;
};
