#pragma once

#include <opencv2/core/mat.hpp>

#include <QSize>

#include <array>
#include <cstdint>
#include <vector>

// How the view shows a picture: its size in device pixels (and device pixels
// per logical pixel), its zoom about the centre and whether it is mirrored
// left to right.
struct PreviewGeometry {
    QSize pixels;
    double pixelRatio = 1;
    double zoom = 1;
    bool mirrored = false;

    friend bool operator==(const PreviewGeometry&, const PreviewGeometry&) = default;
};

// Where a frame's picture goes in the view: the part of the frame that shows
// (`source`, in frame pixels, centred) and the size it takes on screen
// (`output`, in device pixels). The part is the frame's centre with the view's
// proportions (the rest is cut off, so the picture fills the view), narrowed
// by the zoom; a zoom below 1 shows that whole part smaller, centred.
struct PreviewPlacement {
    cv::Rect source;
    cv::Size output;
    bool mirrored = false;

    // The scale from frame pixels to screen pixels (never above 1): the size
    // at which a whole frame gives the picture with no scaling left to do.
    double wholeScale = 1;

    static PreviewPlacement of(cv::Size frame, const PreviewGeometry& geometry);
    // The size a picture takes on screen in `geometry`, whatever the frame's size.
    static cv::Size outputFor(const PreviewGeometry& geometry);
    // The same part of a rendered copy of the frame at another size.
    cv::Rect sourceIn(cv::Size rendered, cv::Size frame) const;
    // The part of a frame to render so that a look whose pixels depend only
    // on their neighbours (within kRenderMargin) gives `source` as the whole
    // frame would: `source` with that margin, grown to have the frame's
    // centre (looks placed from the centre stay put) and starting on a
    // multiple of kRenderAlignment: stripes, halvings down to a 32nd and the
    // halftone's blocks of three pixels keep their phase).
    static cv::Rect renderedAround(cv::Rect source, cv::Size frame);
    static constexpr int kRenderMargin = 64;
    static constexpr int kRenderAlignment = 96;
};

// Scales camera frames to the view's pixels once, off the main thread, so the
// view paints a ready picture one to one. Pictures come from a few buffers
// that are reused once nobody holds them any more (the view lets go of a
// picture when the next one is shown), so a steady stream allocates nothing.
// Used by one thread at a time.
class PreviewScaler {
public:
    // The part of `frame` that `placement` shows, scaled to its output size and
    // mirrored as it asks. BGRA in, BGRA out.
    cv::Mat place(const cv::Mat& frame, const PreviewPlacement& placement);
    // The whole frame at `scale` (below 1), for looks that must see all of
    // it; the buffer is the scaler's until the next call.
    cv::Mat shrink(const cv::Mat& frame, double scale);
    // Makes the first picture of `output` size cost what later ones do: its
    // buffer is made and its memory touched, and OpenCV starts the threads
    // its parallel loops run on, now instead of with the first frame.
    void prepare(cv::Size output);

private:
    cv::Mat freeBuffer(cv::Size size);
    // `from` scaled to the size of `to` (already made) and written into it,
    // at a cost that fits a frame's time; see the source for the method.
    void scaleInto(const cv::Mat& from, cv::Mat& to);

    // The picture shown and the one being made: one frame is in flight at a time.
    static constexpr std::size_t kBuffers = 2;
    std::vector<cv::Mat> buffers_;
    cv::Mat shrunk_;
    // The pictures on the way to a small view, reused from frame to frame.
    std::array<cv::Mat, 2> halves_;
};
