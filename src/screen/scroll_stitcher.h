#pragma once

#include <QImage>
#include <QList>

#include <cstdint>
#include <optional>
#include <vector>

// The per-sample work of a scrolling capture, kept on its worker: the kept
// frames, where each lies in the stitch, the last frame's row hashes, and the
// stitch itself. The stitch stays equal to join(pieces) but grows by one
// frame at a time instead of being joined afresh, reusing the overlap each
// sample found. One thread at a time; the row hashing, overlaps and joins
// below are pure and take no screen.
class ScrollStitcher {
public:
    // A row hash: djb2 over the colour bytes of every eighth pixel of a row.
    using RowHash = int64_t;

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

    // One hash per pixel row, top row first: starting at 5381, for every
    // eighth pixel from the first, hash = ((hash × 33 + R) × 33 + G) × 33 + B
    // over the premultiplied colour bytes, wrapping in 64 bits. Alpha is not
    // used. None when the image cannot be read.
    static std::optional<std::vector<RowHash>> rows(const QImage& image);
    // How many rows at the bottom of `a` repeat at the top of `b`: none when
    // the widths differ, either has 8 rows or fewer, they are the same, or no
    // shift from n/8 up has fewer than one row in ten differing.
    static std::optional<int> overlap(const QImage& a, const QImage& b);
    static std::optional<int> overlap(const std::vector<RowHash>& a, const std::vector<RowHash>& b);
    // The pieces stacked at their overlaps (two thirds of a piece when none
    // is found), later pieces covering earlier ones, at the first piece's
    // width; none without pieces.
    static std::optional<QImage> join(const QList<QImage>& pieces);

private:
    std::optional<QImage> grown(int offset, const QImage& frame) const;

    QList<QImage> pieces_;
    std::vector<int> offsets_;
    std::optional<std::vector<RowHash>> lastRows_;
    std::optional<QImage> canvas_;
};
