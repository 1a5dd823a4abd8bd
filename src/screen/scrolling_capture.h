#pragma once

#include "screen/scrolling_capturing.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class ScreenCaptureService;
class SerialWorkQueue;

// Turns a page the user scrolls through a fixed region of one display into one
// tall picture. While capturing it samples the region, keeps each frame that
// continues the previous one downwards, and publishes the stitch and the
// number of kept frames.
//
// Main thread. A sample asks for the displays on the main thread, then grabs,
// hashes, compares and stitches on a serial worker of its own
// ("orlune.screen.scrolling"); its result is applied back on the main thread,
// in sample order. The first sample is taken at once, and 0.16 s separate the
// end of one sample from the start of the next. A sample that ends after
// `stop()` changes nothing: every capture has its own generation.
//
// The grab is of the screen as shown, so any panel of ours over the region
// would be photographed: the scrolling capture bar stands outside the region
// when it can, and shows only once the first frame is taken. Where it stands
// inside the region (`leaveOut`, or found in a frame: `leaveOutWhereShown`),
// the frames keep their whole size: they are matched beside the panel, its
// place is filled from frames that saw the page there uncovered, and at
// `finish`, once the panel has gone, the region is grabbed whole to end the
// picture.
class ScrollingCapture : public ScrollingCapturing {
    Q_OBJECT
    Q_PROPERTY(bool isCapturing READ isCapturing NOTIFY isCapturingChanged)
    Q_PROPERTY(QList<QImage> pieces READ pieces NOTIFY piecesChanged)

public:
    explicit ScrollingCapture(ScreenCaptureService& capture, QObject* parent = nullptr);
    ~ScrollingCapture() override;

    // The current stitch of the kept frames (the first frame alone after one).
    const std::optional<QImage>& stitched() const { return stitched_; }
    QImage stitchedImage() const override { return stitched_.value_or(QImage()); }
    ScrollHint hint() const override { return hint_; }
    // The number of kept frames; a cancel keeps it until the next capture.
    int frameCount() const override { return frameCount_; }
    // True from `begin` until `stop`.
    bool isCapturing() const { return isCapturing_; }
    // The kept frames, oldest first, in RGBA8888_Premultiplied.
    const QList<QImage>& pieces() const { return pieces_; }
    // The captured region (points of its display, origin top-left) and its display.
    const std::optional<QRectF>& region() const { return region_; }
    std::optional<uint32_t> displayID() const override { return displayID_; }

    // Starts a capture; ignored while capturing.
    void begin(const QRectF& region, uint32_t displayID) override;
    void leaveOut(const QRectF& covered) override;
    void leaveOutWhereShown(std::function<PanelLook()> look, qreal margin) override;
    bool leavesPartOut() const override { return leftOut_.has_value(); }
    // Stops and gives the result: the only piece, the stitch, or none; with
    // our panel inside the region, ended by the whole region grabbed again.
    std::optional<QImage> finish() override;
    // Stops sampling and keeps everything captured so far.
    void stop() override;
    // Stops, then forgets the pieces and the stitch; `frameCount` stays.
    void cancel() override;

Q_SIGNALS:
    void isCapturingChanged(bool isCapturing);
    void piecesChanged(const QList<QImage>& pieces);

private:
    struct Stitcher;
    struct SampleResult;
    struct Target {
        uint32_t monitor = 0;
        QRect pixels;
        qreal scale = 1;
    };

    // The display's number and the pixels of `area` (points of the capture's display).
    std::optional<Target> target(const QRectF& area) const;
    // The stitch ended by a grab of the whole region, whose top continues the
    // last piece; else the stitch down to where our panel's pixels begin.
    std::optional<QImage> endedWhole(const QImage& stitch) const;
    // Where our panel stands in a frame of `where`, in the frame's pixels.
    std::optional<QRect> panelInFrame(const Target& where) const;

    void sample();
    void scheduleNext(uint64_t generation);
    void apply(const SampleResult& result);
    // Our panel showed before the first frame came: a sample on its way may
    // show it where the frames do not expect it, so sampling starts afresh.
    void restartUntilFirstFrame();
    void setHint(ScrollHint hint);
    void setCapturing(bool capturing);
    void setFrameCount(int count);
    void setPieces(QList<QImage> pieces);
    void setStitched(std::optional<QImage> stitched);

    ScreenCaptureService& capture_;
    std::optional<QImage> stitched_;
    int frameCount_ = 0;
    bool isCapturing_ = false;
    QList<QImage> pieces_;
    std::optional<QRectF> region_;
    std::optional<uint32_t> displayID_;
    // The part of the region our own panel covers.
    std::optional<QRectF> leftOut_;
    // Our panel as it looks now, searched for in each frame while the
    // desktop alone knows where it is, and the margin left out around it.
    std::function<PanelLook()> panelLook_;
    qreal panelMargin_ = 0;
    // Where the last kept frame showed our panel (its pixels), and the rows
    // [cleanFrom_, cleanRows_) of the stitch that hold no pixel of it.
    std::optional<QRect> lastPieceShown_;
    int cleanFrom_ = 0;
    int cleanRows_ = 0;
    ScrollHint hint_ = ScrollHint::none;
    // The wait between samples; stopped by `stop()`.
    QTimer poll_;
    // Raised by every `begin` and `stop`: a sample of an older capture is dropped.
    uint64_t generation_ = 0;
    // The worker's own copy of the kept frames, their hashes and the stitch.
    std::shared_ptr<Stitcher> stitcher_;
    // Last, so it is joined first: no sample is running once the rest goes.
    std::unique_ptr<SerialWorkQueue> worker_;
};
