#include "camera_ui/viewfinder/preview_scaler.h"

#include "media/large_page_mat_allocator.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

namespace {

int roundedWithin(double value, int low, int high) {
    return std::clamp(static_cast<int>(std::lround(value)), low, high);
}

// Nobody but the scaler holds the buffer: the picture made in it last has been let go.
bool isFree(const cv::Mat& buffer) {
    if (buffer.u == nullptr) return false;
    return std::atomic_ref<int>(buffer.u->refcount).load(std::memory_order_acquire) == 1;
}

}  // namespace

PreviewPlacement PreviewPlacement::of(cv::Size frame, const PreviewGeometry& geometry) {
    PreviewPlacement placement;
    placement.source = cv::Rect(0, 0, frame.width, frame.height);
    placement.output = frame;
    if (frame.empty() || geometry.pixels.isEmpty() || !(geometry.zoom > 0)) return placement;

    const double width = geometry.pixels.width();
    const double height = geometry.pixels.height();
    // Filling the view: the frame scaled until both sides cover it.
    const double cover = std::max(width / frame.width, height / frame.height);
    // A zoom in narrows the part shown; a zoom out shows the whole part, smaller.
    const double zoomIn = std::max(geometry.zoom, 1.0);

    const int sourceWidth = roundedWithin(width / (cover * zoomIn), 1, frame.width);
    const int sourceHeight = roundedWithin(height / (cover * zoomIn), 1, frame.height);
    placement.source =
        cv::Rect((frame.width - sourceWidth) / 2, (frame.height - sourceHeight) / 2, sourceWidth, sourceHeight);
    placement.output = outputFor(geometry);
    placement.mirrored = geometry.mirrored;
    placement.wholeScale = std::min(1.0, cover * geometry.zoom);
    return placement;
}

cv::Size PreviewPlacement::outputFor(const PreviewGeometry& geometry) {
    if (geometry.pixels.isEmpty() || !(geometry.zoom > 0)) return {};
    const double zoomOut = std::min(geometry.zoom, 1.0);
    return {std::max(1, static_cast<int>(std::lround(geometry.pixels.width() * zoomOut))),
            std::max(1, static_cast<int>(std::lround(geometry.pixels.height() * zoomOut)))};
}

cv::Rect PreviewPlacement::sourceIn(cv::Size rendered, cv::Size frame) const {
    if (rendered == frame || frame.empty()) return source;
    const double sx = static_cast<double>(rendered.width) / frame.width;
    const double sy = static_cast<double>(rendered.height) / frame.height;
    const int width = roundedWithin(source.width * sx, 1, rendered.width);
    const int height = roundedWithin(source.height * sy, 1, rendered.height);
    return {(rendered.width - width) / 2, (rendered.height - height) / 2, width, height};
}

cv::Mat PreviewScaler::place(const cv::Mat& frame, const PreviewPlacement& placement) {
    if (frame.empty() || placement.output.empty()) return {};
    const cv::Rect inside = placement.source & cv::Rect(0, 0, frame.cols, frame.rows);
    if (inside.empty()) return {};
    const cv::Mat part = frame(inside);
    cv::Mat out = freeBuffer(placement.output);
    if (part.size() == placement.output) {
        if (placement.mirrored)
            mirror(part, out);
        else
            part.copyTo(out);
        return out;
    }
    // Area averaging when shrinking keeps fine detail from aliasing; growing
    // (a zoom past the camera's own pixels) interpolates.
    const int interpolation = part.cols > out.cols || part.rows > out.rows ? cv::INTER_AREA : cv::INTER_LINEAR;
    cv::resize(part, out, placement.output, 0, 0, interpolation);
    if (placement.mirrored) mirror(out, out);
    return out;
}

void PreviewScaler::mirror(const cv::Mat& from, cv::Mat& to) {
    // Into another matrix OpenCV's flip, whose vector code reverses 32-bit
    // pixels about three times faster than a reversing loop. In place, whole
    // pixels are reversed row by row through one row that stays in the cache.
    if (from.data != to.data) {
        cv::flip(from, to, 1);
        return;
    }
    row_.resize(static_cast<std::size_t>(from.cols));
    for (int y = 0; y < from.rows; ++y) {
        const auto* source = from.ptr<std::uint32_t>(y);
        std::copy(source, source + from.cols, row_.begin());
        std::reverse_copy(row_.begin(), row_.end(), to.ptr<std::uint32_t>(y));
    }
}

cv::Mat PreviewScaler::shrink(const cv::Mat& frame, double scale) {
    if (frame.empty() || !(scale < 1)) return frame;
    const cv::Size size(std::max(1, static_cast<int>(std::lround(frame.cols * scale))),
                        std::max(1, static_cast<int>(std::lround(frame.rows * scale))));
    cv::resize(frame, shrunk_, size, 0, 0, cv::INTER_AREA);
    return shrunk_;
}

void PreviewScaler::prepare(cv::Size output) {
    if (output.empty()) return;
    cv::Mat buffer = freeBuffer(output);
    buffer.setTo(cv::Scalar::all(0));
    // An empty loop over two parts is enough for OpenCV to start its workers.
    cv::parallel_for_(cv::Range(0, 2), [](const cv::Range&) {});
}

cv::Mat PreviewScaler::freeBuffer(cv::Size size) {
    for (const cv::Mat& buffer : buffers_) {
        if (buffer.size() == size && isFree(buffer)) return buffer;
    }
    // Kept for the life of the view: a picture of a few megabytes on large
    // pages costs a handful of page faults instead of a thousand.
    cv::Mat made;
    made.allocator = &LargePageMatAllocator::instance();
    made.create(size, CV_8UC4);
    if (buffers_.size() < kBuffers) {
        buffers_.push_back(made);
        return made;
    }
    // The view changed size: a free buffer of the old size makes room.
    for (cv::Mat& buffer : buffers_) {
        if (isFree(buffer)) {
            buffer = made;
            return made;
        }
    }
    // Every buffer is still held: this picture gets one of its own.
    return made;
}
