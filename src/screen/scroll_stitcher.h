#pragma once

#include "screen/scrolling_capture.h"

#include <QImage>
#include <QList>

#include <optional>
#include <vector>

// The per-sample work of a scrolling capture, kept on its worker: the kept
// frames, where each lies in the stitch, the last frame's row hashes, and the
// stitch itself. The stitch stays equal to ScrollingCapture::join(pieces)
// but grows by one frame at a time instead of being joined afresh, reusing
// the overlap each sample found. One thread at a time.
class ScrollStitcher {
public:
    struct Outcome {
        bool kept = false;
        QImage frame;                   // the kept frame, in the stitch's pixel format
        std::optional<QImage> stitched; // none when no canvas could be made
    };

    // Keeps the frame when it is the first, or when it continues the last
    // kept frame downwards by more than a twentieth of its height.
    Outcome add(const QImage& grabbed);
    void reset() { *this = ScrollStitcher(); }

    const QList<QImage>& pieces() const { return pieces_; }

    // The pixel format of kept frames and stitches: bytes R, G, B, A.
    static constexpr QImage::Format kPixelFormat = QImage::Format_RGBA8888_Premultiplied;
    static QImage inPixelFormat(const QImage& image);
    // Copies `count` rows of `from` from `fromRow` into `to` at `toRow`; both
    // in the pixel format and of the same width.
    static void copyRows(const QImage& from, int fromRow, QImage& to, int toRow, int count);

private:
    std::optional<QImage> grown(int offset, const QImage& frame) const;

    QList<QImage> pieces_;
    std::vector<int> offsets_;
    std::optional<std::vector<ScrollingCapture::RowHash>> lastRows_;
    std::optional<QImage> canvas_;
};
