#include "media/memory/bgra_frame_copy.h"

#include "media/memory/frame_buffer_pool.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <cstring>

std::optional<cv::Mat> copyBgraFrame(const std::uint8_t* source, std::size_t sourceStride, int width, int height) {
    if (!source || width <= 0 || height <= 0) return std::nullopt;
    cv::Mat copy = FrameBufferPool::instance().makeBgra(width, height);
    if (copy.empty()) return std::nullopt;
    const std::size_t copyStride = copy.step[0];
    const std::size_t rowBytes = std::min(sourceStride, copyStride);
    for (int row = 0; row < height; ++row) {
        std::uint8_t* target = copy.ptr<std::uint8_t>(row);
        std::memcpy(target, source + std::size_t(row) * sourceStride, rowBytes);
        if (rowBytes < copyStride) std::memset(target + rowBytes, 0, copyStride - rowBytes);
    }
    return copy;
}
