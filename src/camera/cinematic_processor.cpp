/*
 * Empties the stored face list and returns it, without reading the frame.
 */
#include "camera/cinematic_processor.h"

CinematicProcessor::CinematicProcessor() = default;
CinematicProcessor::~CinematicProcessor() = default;

std::vector<cv::Rect> CinematicProcessor::detectFaces(const cv::Mat&) {
    faces_.clear();
    return faces_;
}
