#pragma once

#include "camera_ui/faces/face_detector.h"

// The face detector the camera tab uses: OpenCV's frontal-face cascade on a
// grey copy about 640 pixels wide. The cascade gives no calibrated score, so
// every face it keeps (it asks for several overlapping hits before it keeps
// one) is reported with confidence 1.
class CascadeFaceDetector : public FaceDetector {
public:
    std::vector<DetectedFace> detect(const cv::Mat& bgra) override;
};
