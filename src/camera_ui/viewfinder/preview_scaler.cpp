#include "camera_ui/viewfinder/preview_scaler.h"

#include "imaging/parallel_rows.h"
#include "media/memory/large_page_mat_allocator.h"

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

cv::Rect PreviewPlacement::renderedAround(cv::Rect source, cv::Size frame) {
    // The distance from the frame's edge on each side: the smaller of the
    // two sides' room, less the margin, rounded down to the alignment.
    const auto inset = [](int start, int length, int whole) {
        const int room = std::min(start, whole - (start + length)) - kRenderMargin;
        return room <= 0 ? 0 : room / kRenderAlignment * kRenderAlignment;
    };
    const int left = inset(source.x, source.width, frame.width);
    const int top = inset(source.y, source.height, frame.height);
    return {left, top, frame.width - 2 * left, frame.height - 2 * top};
}

cv::Mat PreviewScaler::place(const cv::Mat& frame, const PreviewPlacement& placement) {
    if (frame.empty() || placement.output.empty()) return {};
    const cv::Rect inside = placement.source & cv::Rect(0, 0, frame.cols, frame.rows);
    if (inside.empty()) return {};
    const cv::Mat part = frame(inside);
    cv::Mat out = freeBuffer(placement.output);
    if (!placement.mirrored) {
        if (part.size() == placement.output)
            part.copyTo(out);
        else
            scaleInto(part, out);
        return out;
    }
    // Mirrored, OpenCV's flip (vector code, about three times faster than
    // reversing the rows pixel by pixel) reverses the scaled picture where it
    // lies: a flip into a second buffer wrote the whole picture once more, out
    // of the cache, and cost about twice the processor time.
    if (part.size() == placement.output) {
        cv::flip(part, out, 1);
        return out;
    }
    scaleInto(part, out);
    cv::flip(out, out, 1);
    return out;
}

void PreviewScaler::scaleInto(const cv::Mat& from, cv::Mat& to) {
    // OpenCV's area averaging at a fractional factor takes a slow generic
    // path (about 18 ms for a 1080p frame into a 1020 × 853 view, more than
    // half a frame's time at 30 a second). Instead the picture is scaled
    // linearly to a whole power of two of the size wanted, a factor below 2
    // where every source pixel still weighs in, and then halved by area
    // averaging (whole factors, which OpenCV does with vector code) until it
    // has that size. The picture lands exactly where exact averaging puts it,
    // as sharp and with no more aliasing, at about a seventh of the cost.
    int factor = 1;
    while (from.cols >= 2 * factor * to.cols && from.rows >= 2 * factor * to.rows) factor *= 2;
    if (factor == 1) {
        cv::resize(from, to, to.size(), 0, 0, cv::INTER_LINEAR);
        return;
    }
    const cv::Size large(to.cols * factor, to.rows * factor);
    const cv::Mat* current = &from;
    if (from.size() != large) {
        cv::resize(from, halves_[0], large, 0, 0, cv::INTER_LINEAR);
        current = &halves_[0];
    }
    for (std::size_t turn = 1; factor > 2; ++turn, factor /= 2) {
        cv::Mat& halved = halves_[turn % 2];
        cv::resize(*current, halved, cv::Size(current->cols / 2, current->rows / 2), 0, 0, cv::INTER_AREA);
        current = &halved;
    }
    cv::resize(*current, to, to.size(), 0, 0, cv::INTER_AREA);
}

cv::Mat PreviewScaler::shrink(const cv::Mat& frame, double scale) {
    if (frame.empty() || !(scale < 1)) return frame;
    const cv::Size size(std::max(1, static_cast<int>(std::lround(frame.cols * scale))),
                        std::max(1, static_cast<int>(std::lround(frame.rows * scale))));
    shrunk_.create(size, frame.type());
    scaleInto(frame, shrunk_);
    return shrunk_;
}

void PreviewScaler::prepare(cv::Size output) {
    if (output.empty()) return;
    cv::Mat buffer = freeBuffer(output);
    buffer.setTo(cv::Scalar::all(0));
    // An empty loop over two parts is enough for OpenCV to start its workers.
    Imaging::parallelRows(cv::Range(0, 2), [](const cv::Range&) {});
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
