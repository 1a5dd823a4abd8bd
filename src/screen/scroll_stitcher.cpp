#include "screen/scroll_stitcher.h"

#include <algorithm>
#include <cstring>

QImage ScrollStitcher::inPixelFormat(const QImage& image) {
    if (image.format() == kPixelFormat) return image;
    return image.convertToFormat(kPixelFormat);
}

void ScrollStitcher::copyRows(const QImage& from, int fromRow, QImage& to, int toRow, int count) {
    if (count <= 0) return;
    const qsizetype rowBytes = std::min(from.bytesPerLine(), to.bytesPerLine());
    if (from.bytesPerLine() == to.bytesPerLine()) {
        std::memcpy(to.scanLine(toRow), from.constScanLine(fromRow), static_cast<size_t>(rowBytes) * count);
        return;
    }
    for (int row = 0; row < count; ++row) {
        std::memcpy(to.scanLine(toRow + row), from.constScanLine(fromRow + row), static_cast<size_t>(rowBytes));
    }
}

ScrollStitcher::Outcome ScrollStitcher::add(const QImage& grabbed) {
    const QImage frame = inPixelFormat(grabbed);
    if (frame.isNull()) return {};
    if (pieces_.isEmpty()) {
        pieces_ = {frame};
        offsets_ = {0};
        lastRows_ = ScrollingCapture::rows(frame);
        canvas_ = frame;
        return {true, frame, canvas_};
    }
    const QImage& last = pieces_.back();
    std::optional<std::vector<ScrollingCapture::RowHash>> frameRows = ScrollingCapture::rows(frame);
    if (!frameRows || !lastRows_ || last.width() != frame.width()) return {};
    const std::optional<int> shared = ScrollingCapture::overlap(*lastRows_, *frameRows);
    if (!shared) return {};
    const int height = frame.height();
    // A page that moved by a twentieth of the frame or less adds nothing.
    if (height - *shared <= height / 20) return {};

    const int offset = offsets_.back() + std::max(1, last.height() - *shared);
    pieces_.append(frame);
    offsets_.push_back(offset);
    lastRows_ = std::move(frameRows);
    canvas_ = grown(offset, frame);
    return {true, frame, canvas_};
}

// The stitch with one more frame at `offset`: the old canvas above it, the
// frame from there down. Only when there is no canvas to grow is it joined afresh.
std::optional<QImage> ScrollStitcher::grown(int offset, const QImage& frame) const {
    if (!canvas_ || canvas_->width() != frame.width() || canvas_->height() < offset) {
        return ScrollingCapture::join(pieces_);
    }
    QImage next(frame.width(), offset + frame.height(), kPixelFormat);
    if (next.isNull()) return std::nullopt;
    copyRows(*canvas_, 0, next, 0, offset);
    copyRows(frame, 0, next, offset, frame.height());
    return next;
}
