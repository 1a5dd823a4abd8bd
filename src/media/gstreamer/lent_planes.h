#pragma once

#include <opencv2/core/mat.hpp>

#include <memory>

// Matrices over memory someone else owns (a mapped GStreamer sample), kept
// alive by a reference held in the matrices' own count: copies share it, and
// the owner goes with the last copy, on whichever thread that is. Unlike a
// bare view, such a matrix counts as holding its memory, so the movie writer
// hands its planes to the encoder as they are instead of copying them first.
namespace LentPlanes {

// `view` (a matrix over outside memory, one plane, rows `view.step[0]` bytes
// apart) lent with `owner` held until its last copy goes. An empty view
// stays empty.
cv::Mat lend(const cv::Mat& view, std::shared_ptr<const void> owner);

}  // namespace LentPlanes
