#pragma once

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

#include <vector>

// Finds faces in the frames of one cinematic recording. One instance per
// engine, used on that engine's writer thread only.
class CinematicProcessor {
public:
    CinematicProcessor();
    ~CinematicProcessor();

    CinematicProcessor(const CinematicProcessor&) = delete;
    CinematicProcessor& operator=(const CinematicProcessor&) = delete;

    // The faces of a BGRA image in its pixel coordinates, largest first (equal
    // areas keep the detector's order); also remembered in faces().
    std::vector<cv::Rect> detectFaces(const cv::Mat& image);

    const std::vector<cv::Rect>& faces() const { return faces_; }
    int focusTarget() const { return focusTarget_; }
    double transition() const { return transition_; }
    void setTransition(double transition) { transition_ = transition; }

private:
    std::vector<cv::Rect> faces_;
    int focusTarget_ = 0;
    double transition_ = 1.0;
};
