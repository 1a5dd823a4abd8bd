#pragma once

#include "camera/stream/frame_stream.h"
#include "camera_ui/faces/frame_throttle.h"

#include <QPointer>
#include <QRectF>
#include <QSize>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

class AnimatedValue;
class FaceFinding;
class SerialWorkQueue;

// Outlines the faces in the camera picture with rounded boxes, a few times a
// second. While it is on screen it follows the frame stream through a throttle
// that lets the newest frame of every 250 ms through, and hands those frames,
// one at a time, to a detector on the lowest-priority "orlune.camera.faces"
// thread; a frame that passes while a search is still running is skipped. Each
// result comes back to the main thread, where it replaces the boxes (a frame
// without faces clears them) unless the guide is gone or has left the screen
// since. Off screen it takes no frames and starts over empty.
//
// The boxes follow the picture as the viewfinder shows it: the frame fills the
// view and is cut off evenly at the sides, mirrored and zoomed about the
// centre. The guide takes no clicks.
class FaceGuide : public QWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kInterval{250};
    // A face is drawn only when the detector is surer of it than this.
    static constexpr double kMinimumConfidence = 0.5;

    struct Options {
        // The camera's frames; none draws no boxes.
        FrameStream* frames = nullptr;
        // What finds the faces; none draws no boxes.
        std::shared_ptr<FaceFinding> detector = {};
        // What the throttle's intervals are measured by; empty gives the steady clock.
        FrameThrottle::Clock clock = {};
    };

    explicit FaceGuide(Options options, QWidget* parent = nullptr);
    ~FaceGuide() override;

    void setMirrored(bool mirrored);
    void setZoom(double zoom);
    bool isMirrored() const { return mirrored_; }
    double zoom() const { return zoom_; }

    // The face boxes of the last analysed frame, normalised with the origin at
    // the top left, and that frame's size in pixels (empty before the first).
    const std::vector<QRectF>& faces() const { return faces_; }
    QSize frameSize() const { return frameSize_; }
    // The boxes where they settle in the view once any glide has ended.
    std::vector<QRectF> boxes() const;
    // Frames are being taken from the stream.
    bool isObserving() const { return subscription_.isActive(); }

    // Where a normalised face box of a frame lies in a view that shows the
    // frame filling it, mirrored left to right when asked and scaled by
    // `zoom` about the centre. The zero rectangle while either size is empty.
    static QRectF boxInView(const QRectF& face, const QSizeF& frameSize, const QSizeF& view, bool mirrored,
                            double zoom);

Q_SIGNALS:
    // A detection result has been applied (main thread).
    void facesChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void observe();
    void stop();
    void applyResult(unsigned generation, QSize frameSize, std::vector<QRectF> faces);

    FrameStream* frames_;
    std::shared_ptr<FaceFinding> detector_;
    FrameThrottle::Clock clock_;
    bool mirrored_ = false;
    double zoom_ = 1;

    QSize frameSize_;
    std::vector<QRectF> faces_;
    // Where the boxes glide from, and how far along the glide is (0 to 1).
    std::vector<QRectF> gliding_;
    AnimatedValue* glide_;

    // Counts subscriptions; a result from an earlier one is not applied.
    unsigned generation_ = 0;
    // True while a frame is with the detector; shared with the worker.
    std::shared_ptr<std::atomic<bool>> busy_;
    std::shared_ptr<FrameThrottle> throttle_;
    std::unique_ptr<SerialWorkQueue> worker_;
    QTimer flushTimer_;
    // Ended before the worker goes, so nothing is posted to a queue being destroyed.
    FrameSubscription subscription_;
};
