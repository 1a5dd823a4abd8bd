/*
 * Runs the frontal face detector on an image and orders the result by area, replacing the
 * remembered faces each time, even with an empty list.
 */
#include "looks/cinematic_processor.h"

#include "imaging/face_detector.h"

#include <algorithm>

CinematicProcessor::CinematicProcessor() = default;
CinematicProcessor::~CinematicProcessor() = default;

std::vector<cv::Rect> CinematicProcessor::detectFaces(const cv::Mat& image) {
    std::vector<cv::Rect> faces = Imaging::detectFrontalFaces(image);
    std::stable_sort(faces.begin(), faces.end(), [](const cv::Rect& a, const cv::Rect& b) { return a.area() > b.area(); });
    faces_ = faces;
    return faces;
}
