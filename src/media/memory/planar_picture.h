#pragma once

#include "media/movies/ffmpeg_handles.h"

#include <opencv2/core/mat.hpp>

#include <cstdint>
#include <optional>

// One picture in the movies' own format: 4:2:0, BT.709 limited range. The
// three planes share one buffer from the FrameBufferPool, so a picture costs
// 3 MB at 1080p where its BGRA source costs 8 MB, and copies share it.
struct PlanarPicture {
    cv::Mat luma;  // CV_8UC1, even width and height
    cv::Mat u, v;  // CV_8UC1, half the luma's width and height

    bool empty() const { return luma.empty(); }
};

// Converts BGRA pictures (CV_8UC4, B, G, R, A in memory order) to the movies'
// format, with the matrix the movies are tagged with. The one conversion of
// every recording path, so a picture converted ahead of the writer is the
// same, bit for bit, as one the writer converts. Used on one thread at a time.
class PlanarConverter {
public:
    // `bgra` in a new picture, cut to even width and height (the odd last
    // column or row is left out). Nothing when it is smaller than 2×2, of
    // another type, or memory runs out.
    std::optional<PlanarPicture> convert(const cv::Mat& bgra);

    // `bgra` scaled to `width`×`height` into the three planes given. False
    // when the conversion cannot be set up.
    bool convertInto(const cv::Mat& bgra, int width, int height, std::uint8_t* const planes[3], const int strides[3]);

private:
    Ffmpeg::SwsContextPtr context_;
};
