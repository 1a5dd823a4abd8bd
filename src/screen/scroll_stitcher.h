#pragma once

#include <QImage>
#include <QList>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// The per-sample work of a scrolling capture, kept on its worker: the kept
// frames, where each lies in the stitch, the last frame's row hashes, and the
// stitch itself. The stitch stays equal to join(pieces) but grows by one
// frame at a time instead of being joined afresh, reusing the overlap each
// sample found. One thread at a time; the row hashing, overlaps and joins
// below are pure and take no screen.
//
// Our own panel may stand inside the region (`setPanel`). Its pixels are no
// part of the page: rows are then matched on the columns beside it where
// either row shows it, and in the stitch the panel's place is filled from
// another frame that saw that part of the page uncovered. A frame that would
// scroll a part the panel hid out of sight before any frame saw it is not
// kept; `cleanRows` says how far down the stitch holds no pixel of the panel.
class ScrollStitcher {
public:
    // A row hash: djb2 over the colour bytes of every eighth pixel of a row.
    using RowHash = int64_t;

    // Why a frame was or was not kept.
    enum class Verdict {
        kept,
        still,      // the page did not move since the last kept frame
        tooLittle,  // it moved by a twentieth of the frame or less
        lost,       // it does not continue the last kept frame: scrolled too far, or changed
    };

    struct Outcome {
        bool kept = false;
        Verdict verdict = Verdict::lost;
        QImage frame;                   // the kept frame, in the stitch's pixel format
        std::optional<QImage> stitched; // none when no canvas could be made
        // The rows [cleanFrom, cleanRows) of the stitch hold no pixel of our
        // panel; cleanFrom is 0 unless the first frame showed it at its top.
        int cleanFrom = 0;
        int cleanRows = 0;
    };

    // A frame's row hashes: over whole rows, and over the part of each row
    // beside our panel's columns (empty when the panel spans the frame).
    // Rows [panelTop, panelBottom) show the panel.
    struct FrameRows {
        std::vector<RowHash> whole;
        std::vector<RowHash> beside;
        int panelTop = 0;
        int panelBottom = 0;
        bool showsPanel(int row) const { return row >= panelTop && row < panelBottom; }
    };

    // Keeps the frame when it is the first, or when it continues the last
    // kept frame downwards by more than a twentieth of its height.
    Outcome add(const QImage& grabbed);
    // Our panel stands at `panel` (pixels of a frame) in the frames added
    // from now on; the frames before did not show it.
    void setPanel(const std::optional<QRect>& panel);
    const std::optional<QRect>& panel() const { return panel_; }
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
    // The same search where a row showing our panel is compared only beside
    // it: rows that cannot be compared count neither way.
    static std::optional<int> overlap(const FrameRows& a, const FrameRows& b);
    // Whether `b` shows the page where `a` does: fewer than one compared row
    // in ten differs in place.
    static bool still(const FrameRows& a, const FrameRows& b);
    // The row hashes of a frame whose `panel` (pixels of the frame; none: no
    // panel) is left out beside `columns`, the panel's columns in this capture.
    static std::optional<FrameRows> frameRows(const QImage& frame, const std::optional<QRect>& panel,
                                              const std::optional<QRect>& columns);
    // The pieces stacked at their overlaps (two thirds of a piece when none
    // is found), later pieces covering earlier ones, at the first piece's
    // width; none without pieces.
    static std::optional<QImage> join(const QList<QImage>& pieces);

private:
    // The canvas with `frame` at `offset`, the panel's place in it filled
    // from the canvas where an earlier frame saw it uncovered; `clean` gets
    // which rows of it hold no pixel of the panel.
    std::optional<QImage> grown(int offset, const QImage& frame, std::vector<bool>& clean) const;
    std::optional<QRect> panelIn(const QImage& frame) const;
    // The first run of rows without a pixel of the panel.
    std::pair<int, int> cleanRun() const;

    QList<QImage> pieces_;
    std::vector<int> offsets_;
    std::optional<FrameRows> lastRows_;
    // Where the last kept frame showed our panel.
    std::optional<QRect> lastShown_;
    std::optional<QImage> canvas_;
    // Per row of the canvas: whether it holds no pixel of our panel.
    std::vector<bool> clean_;
    std::optional<QRect> panel_;
};
