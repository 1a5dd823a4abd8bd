#include "screen/scroll_stitcher.h"

#include <QPainter>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace {

// One row's hash over every eighth pixel; `colour` gives the premultiplied
// R, G, B of pixel x.
template <typename Colour>
ScrollStitcher::RowHash hashRow(int width, Colour colour) {
    uint64_t hash = 5381;
    for (int x = 0; x < width; x += 8) {
        const auto [r, g, b] = colour(x);
        hash = ((hash * 33 + r) * 33 + g) * 33 + b;
    }
    return std::bit_cast<ScrollStitcher::RowHash>(hash);
}

struct Rgb {
    uint64_t r, g, b;
};

}  // namespace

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
        lastRows_ = rows(frame);
        canvas_ = frame;
        return {true, frame, canvas_};
    }
    const QImage& last = pieces_.back();
    std::optional<std::vector<RowHash>> frameRows = rows(frame);
    if (!frameRows || !lastRows_ || last.width() != frame.width()) return {};
    const std::optional<int> shared = overlap(*lastRows_, *frameRows);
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
        return join(pieces_);
    }
    QImage next(frame.width(), offset + frame.height(), kPixelFormat);
    if (next.isNull()) return std::nullopt;
    copyRows(*canvas_, 0, next, 0, offset);
    copyRows(frame, 0, next, offset, frame.height());
    return next;
}

// ---- Rows, overlaps and joins ----

std::optional<std::vector<ScrollStitcher::RowHash>> ScrollStitcher::rows(const QImage& image) {
    std::vector<RowHash> hashes;
    if (image.isNull() || image.height() <= 0 || image.width() <= 0) return hashes;
    const int width = image.width();
    const int height = image.height();
    hashes.reserve(static_cast<size_t>(height));
    switch (image.format()) {
    case QImage::Format_RGBA8888_Premultiplied:
    case QImage::Format_RGBX8888:
        for (int y = 0; y < height; ++y) {
            const uchar* line = image.constScanLine(y);
            hashes.push_back(hashRow(width, [line](int x) {
                const uchar* p = line + 4 * x;
                return Rgb{p[0], p[1], p[2]};
            }));
        }
        return hashes;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_ARGB32:
        for (int y = 0; y < height; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            const bool premultiply = image.format() == QImage::Format_ARGB32;
            hashes.push_back(hashRow(width, [line, premultiply](int x) {
                const QRgb pixel = premultiply ? qPremultiply(line[x]) : line[x];
                return Rgb{static_cast<uint64_t>(qRed(pixel)), static_cast<uint64_t>(qGreen(pixel)),
                           static_cast<uint64_t>(qBlue(pixel))};
            }));
        }
        return hashes;
    default: {
        const QImage converted = image.convertToFormat(kPixelFormat);
        if (converted.isNull()) return std::nullopt;
        return rows(converted);
    }
    }
}

std::optional<int> ScrollStitcher::overlap(const QImage& a, const QImage& b) {
    if (a.width() != b.width()) return std::nullopt;
    const auto rowsA = rows(a);
    const auto rowsB = rows(b);
    if (!rowsA || !rowsB) return std::nullopt;
    return overlap(*rowsA, *rowsB);
}

std::optional<int> ScrollStitcher::overlap(const std::vector<RowHash>& a, const std::vector<RowHash>& b) {
    const int n = static_cast<int>(std::min(a.size(), b.size()));
    if (n <= 8) return std::nullopt;
    // The view did not move.
    if (a == b) return std::nullopt;

    int bestCount = std::numeric_limits<int>::max();
    int bestShift = 0;
    int bestLength = 0;
    // From small overlaps (large scrolls) to large ones (small scrolls).
    for (int shift = n / 8; shift < n - 4; ++shift) {
        const int length = std::min(shift, n / 2);
        if (length < 5) break;
        int mismatches = 0;
        bool abandoned = false;
        const RowHash* bottomOfA = a.data() + (n - shift);
        for (int k = 0; k < length; ++k) {
            if (b[static_cast<size_t>(k)] != bottomOfA[k] && ++mismatches >= bestCount) {
                abandoned = true;
                break;
            }
        }
        if (abandoned) continue;
        if (mismatches < bestCount) {
            bestCount = mismatches;
            bestShift = shift;
            bestLength = length;
        }
        if (mismatches == 0) break;
    }
    if (bestShift >= 1 && bestLength >= 1 && static_cast<int64_t>(bestCount) * 10 < bestLength) return bestShift;
    return std::nullopt;
}

std::optional<QImage> ScrollStitcher::join(const QList<QImage>& pieces) {
    if (pieces.isEmpty()) return std::nullopt;
    QList<QImage> frames;
    frames.reserve(pieces.size());
    for (const QImage& piece : pieces) frames.append(inPixelFormat(piece));
    const int width = frames.front().width();

    std::vector<std::optional<std::vector<RowHash>>> hashes;
    hashes.reserve(static_cast<size_t>(frames.size()));
    for (const QImage& frame : frames) hashes.push_back(rows(frame));

    std::vector<int> offsets{0};
    for (qsizetype k = 0; k + 1 < frames.size(); ++k) {
        const QImage& upper = frames[k];
        const QImage& lower = frames[k + 1];
        std::optional<int> shared;
        const auto& upperRows = hashes[static_cast<size_t>(k)];
        const auto& lowerRows = hashes[static_cast<size_t>(k + 1)];
        if (upper.width() == lower.width() && upperRows && lowerRows) shared = overlap(*upperRows, *lowerRows);
        const int overlapRows = shared.value_or(2 * lower.height() / 3);
        offsets.push_back(offsets.back() + std::max(1, upper.height() - overlapRows));
    }
    const int height = offsets.back() + frames.back().height();
    if (width <= 0 || height <= 0) return std::nullopt;
    QImage canvas(width, height, kPixelFormat);
    if (canvas.isNull()) return std::nullopt;

    // A later piece covers an earlier one, and the later pieces cover the
    // canvas without a gap from where the next one starts: each piece is
    // drawn only down to the top of the next.
    for (qsizetype k = 0; k < frames.size(); ++k) {
        const QImage& frame = frames[k];
        const int top = offsets[static_cast<size_t>(k)];
        int bottom = std::min(top + frame.height(), height);
        if (k + 1 < frames.size()) bottom = std::min(bottom, offsets[static_cast<size_t>(k + 1)]);
        if (bottom <= top) continue;
        if (frame.width() == width) {
            copyRows(frame, 0, canvas, top, bottom - top);
        } else {
            QPainter painter(&canvas);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.setClipRect(QRect(0, top, width, bottom - top));
            painter.drawImage(QRect(0, top, width, frame.height()), frame);
        }
    }
    return canvas;
}
