#include "screen/scroll_stitcher.h"

#include <QPainter>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <utility>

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

enum class Same { yes, no, unknown };

// Whether row `rowOfA` of a and `rowOfB` of b show the same: compared whole
// unless either shows our panel, then beside its columns, and not at all
// when the panel leaves no column beside it.
Same sameRow(const ScrollStitcher::FrameRows& a, int rowOfA, const ScrollStitcher::FrameRows& b, int rowOfB) {
    const auto i = static_cast<size_t>(rowOfA);
    const auto j = static_cast<size_t>(rowOfB);
    if (!a.showsPanel(rowOfA) && !b.showsPanel(rowOfB)) return a.whole[i] == b.whole[j] ? Same::yes : Same::no;
    if (a.beside.empty() || b.beside.empty()) return Same::unknown;
    return a.beside[i] == b.beside[j] ? Same::yes : Same::no;
}

// The rows of the first n that differ in place, and how many could be compared.
std::pair<int, int> differingInPlace(const ScrollStitcher::FrameRows& a, const ScrollStitcher::FrameRows& b, int n) {
    int differing = 0;
    int compared = 0;
    for (int row = 0; row < n; ++row) {
        const Same same = sameRow(a, row, b, row);
        if (same == Same::unknown) continue;
        ++compared;
        if (same == Same::no) ++differing;
    }
    return {differing, compared};
}

// The overlap search over n rows: for shifts from n/8 up, the last `shift`
// rows of a against the first of b (at most n/2 of them); the shift with the
// fewest differing rows wins, the first exact one at once. Rows that cannot
// be compared count neither way; a shift needs five compared rows. Accepted
// when fewer than one compared row in ten differs.
template <typename Compare>
std::optional<int> searchShift(int n, Compare compare) {
    int bestCount = std::numeric_limits<int>::max();
    int bestShift = 0;
    int bestLength = 0;
    // From small overlaps (large scrolls) to large ones (small scrolls).
    for (int shift = n / 8; shift < n - 4; ++shift) {
        const int length = std::min(shift, n / 2);
        if (length < 5) break;
        int mismatches = 0;
        int compared = 0;
        bool abandoned = false;
        for (int k = 0; k < length; ++k) {
            const Same same = compare(n - shift + k, k);
            if (same == Same::unknown) continue;
            ++compared;
            if (same == Same::no && ++mismatches >= bestCount) {
                abandoned = true;
                break;
            }
        }
        if (abandoned || compared < 5) continue;
        if (mismatches < bestCount) {
            bestCount = mismatches;
            bestShift = shift;
            bestLength = compared;
        }
        if (mismatches == 0) break;
    }
    if (bestShift >= 1 && bestLength >= 1 && static_cast<int64_t>(bestCount) * 10 < bestLength) return bestShift;
    return std::nullopt;
}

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
    const std::optional<QRect> shown = panelIn(frame);
    std::optional<FrameRows> rowsOfFrame = frameRows(frame, shown, panel_);
    if (pieces_.isEmpty()) {
        pieces_ = {frame};
        offsets_ = {0};
        lastRows_ = std::move(rowsOfFrame);
        lastShown_ = shown;
        canvas_ = frame;
        clean_.assign(static_cast<size_t>(frame.height()), true);
        if (shown) std::fill(clean_.begin() + shown->top(), clean_.begin() + shown->bottom() + 1, false);
        return {true, Verdict::kept, frame, canvas_, cleanRun().first, cleanRun().second};
    }
    const QImage& last = pieces_.back();
    if (!rowsOfFrame || !lastRows_ || last.width() != frame.width()) return {};
    const std::optional<int> shared = overlap(*lastRows_, *rowsOfFrame);
    if (!shared) return {false, still(*lastRows_, *rowsOfFrame) ? Verdict::still : Verdict::lost, {}, {}, 0, 0};
    const int height = frame.height();
    // A page that moved by a twentieth of the frame or less adds nothing.
    if (height - *shared <= height / 20) return {false, Verdict::tooLittle, {}, {}, 0, 0};

    const int offset = offsets_.back() + std::max(1, last.height() - *shared);
    // The page above this frame's top is out of sight for good: a part of it
    // that only ever showed under our panel would stay the panel. The first
    // frame's rows stand for themselves (it is taken before the panel shows).
    const int firstFrameRows = pieces_.front().height();
    const auto gone = clean_.begin() + std::min<qsizetype>(offset, qsizetype(clean_.size()));
    if (offset > firstFrameRows && std::find(clean_.begin() + firstFrameRows, gone, false) != gone) return {};

    pieces_.append(frame);
    offsets_.push_back(offset);
    lastRows_ = std::move(rowsOfFrame);
    lastShown_ = shown;
    std::vector<bool> clean;
    canvas_ = grown(offset, frame, clean);
    clean_ = std::move(clean);
    return {true, Verdict::kept, frame, canvas_, cleanRun().first, cleanRun().second};
}

void ScrollStitcher::setPanel(const std::optional<QRect>& panel) {
    if (panel == panel_) return;
    panel_ = panel;
    // The last frame, compared from now on beside the panel's columns.
    if (!pieces_.isEmpty()) lastRows_ = frameRows(pieces_.back(), lastShown_, panel_);
}

std::optional<QRect> ScrollStitcher::panelIn(const QImage& frame) const {
    if (!panel_) return std::nullopt;
    const QRect shown = panel_->intersected(frame.rect());
    if (shown.isEmpty()) return std::nullopt;
    return shown;
}

std::pair<int, int> ScrollStitcher::cleanRun() const {
    const auto from = std::find(clean_.begin(), clean_.end(), true);
    const auto to = std::find(from, clean_.end(), false);
    return {static_cast<int>(from - clean_.begin()), static_cast<int>(to - clean_.begin())};
}

// The stitch with one more frame at `offset`: the old canvas above it, the
// frame from there down, except where the frame shows our panel over a part
// of the page the canvas already holds uncovered. Only when there is no
// canvas to grow is it joined afresh.
std::optional<QImage> ScrollStitcher::grown(int offset, const QImage& frame, std::vector<bool>& clean) const {
    if (!canvas_ || canvas_->width() != frame.width() || canvas_->height() < offset) {
        std::optional<QImage> joined = join(pieces_);
        // Joined whole, the panel's places are no longer known.
        clean.assign(joined ? static_cast<size_t>(joined->height()) : 0, !panel_.has_value());
        return joined;
    }
    QImage next(frame.width(), offset + frame.height(), kPixelFormat);
    if (next.isNull()) return std::nullopt;
    copyRows(*canvas_, 0, next, 0, offset);
    copyRows(frame, 0, next, offset, frame.height());
    clean.assign(static_cast<size_t>(next.height()), true);
    std::copy(clean_.begin(), clean_.begin() + offset, clean.begin());
    if (const std::optional<QRect> shown = panelIn(frame)) {
        const int oldHeight = canvas_->height();
        const qsizetype from = qsizetype(shown->left()) * 4;
        const size_t bytes = size_t(shown->width()) * 4;
        for (int row = shown->top(); row <= shown->bottom(); ++row) {
            const int y = offset + row;
            if (y < oldHeight && clean_[static_cast<size_t>(y)]) {
                std::memcpy(next.scanLine(y) + from, canvas_->constScanLine(y) + from, bytes);
            } else {
                clean[static_cast<size_t>(y)] = false;
            }
        }
    }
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
    return searchShift(n, [&a, &b](int rowOfA, int rowOfB) {
        return a[static_cast<size_t>(rowOfA)] == b[static_cast<size_t>(rowOfB)] ? Same::yes : Same::no;
    });
}

std::optional<int> ScrollStitcher::overlap(const FrameRows& a, const FrameRows& b) {
    const int n = static_cast<int>(std::min(a.whole.size(), b.whole.size()));
    if (n <= 8) return std::nullopt;
    // The view did not move.
    if (differingInPlace(a, b, n).first == 0) return std::nullopt;
    return searchShift(n, [&a, &b](int rowOfA, int rowOfB) { return sameRow(a, rowOfA, b, rowOfB); });
}

bool ScrollStitcher::still(const FrameRows& a, const FrameRows& b) {
    const int n = static_cast<int>(std::min(a.whole.size(), b.whole.size()));
    const auto [differing, compared] = differingInPlace(a, b, n);
    return compared > 0 && static_cast<int64_t>(differing) * 10 < compared;
}

std::optional<ScrollStitcher::FrameRows> ScrollStitcher::frameRows(const QImage& image,
                                                                   const std::optional<QRect>& panel,
                                                                   const std::optional<QRect>& columns) {
    const QImage frame = inPixelFormat(image);
    std::optional<std::vector<RowHash>> whole = rows(frame);
    if (!whole) return std::nullopt;
    FrameRows result;
    result.whole = std::move(*whole);
    const int width = frame.width();
    const int height = frame.height();
    if (!columns) {
        result.beside = result.whole;
    } else {
        const int left = std::clamp(columns->left(), 0, width);
        const int right = std::clamp(columns->right() + 1, 0, width);
        bool anyBeside = false;
        for (int x = 0; x < width; x += 8) anyBeside = anyBeside || x < left || x >= right;
        if (anyBeside) {
            result.beside.reserve(static_cast<size_t>(height));
            for (int y = 0; y < height; ++y) {
                const uchar* line = frame.constScanLine(y);
                uint64_t hash = 5381;
                for (int x = 0; x < width; x += 8) {
                    if (x >= left && x < right) continue;
                    const uchar* p = line + 4 * x;
                    hash = ((hash * 33 + p[0]) * 33 + p[1]) * 33 + p[2];
                }
                result.beside.push_back(std::bit_cast<RowHash>(hash));
            }
        }
    }
    if (panel) {
        result.panelTop = std::clamp(panel->top(), 0, height);
        result.panelBottom = std::clamp(panel->bottom() + 1, 0, height);
    }
    return result;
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
