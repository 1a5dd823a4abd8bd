#pragma once

#include <opencv2/core/mat.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>

// Copies a 32-bit BGRA picture into a new, tightly packed CV_8UC4 matrix that
// the caller owns, its buffer taken from the FrameBufferPool. Each row copies the smaller of the two strides, so a source
// with padded rows keeps only its picture; bytes a shorter source row cannot
// fill are zero. Nothing when the size is empty or memory runs out.
std::optional<cv::Mat> copyBgraFrame(const std::uint8_t* source, std::size_t sourceStride, int width, int height);
