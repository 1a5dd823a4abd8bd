#pragma once

#include "camera/stream/frame_stream.h"
#include "camera_ui/preview_look.h"
#include "core/capture_context.h"

#include <opencv2/core/mat.hpp>

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>

class LatestFrameSlot;
class PreviewInFlight;
class SerialWorkQueue;

// The live camera picture. With no look on, it paints the camera's frames as
// they arrive (the plain path). With a look or a portrait blur on, it renders
// frames through the capture pipeline's look stages on the "orlune.camera.preview"
// thread, one frame at a time: frames that arrive while one is in flight are
// dropped, and each result is handed to the main thread, where it is painted
// if the view still exists. Both paths fill the view, cutting off the sides of
// a frame whose proportions differ; the view's zoom and mirror scale the
// picture about its centre, clipped to the view.
class Viewfinder : public QWidget {
    Q_OBJECT

public:
    // Renders one frame with the looks of a context; the capture pipeline by default.
    using Renderer = std::function<cv::Mat(const cv::Mat&, const CaptureContext&)>;

    explicit Viewfinder(FrameStream* frames, QWidget* parent = nullptr);
    ~Viewfinder() override;

    // Stores the look settings and chooses the path (main thread).
    void apply(const PreviewLook& look);
    const PreviewLook& look() const { return look_; }

    void setZoom(double zoom);
    void setMirrored(bool mirrored);
    double zoom() const { return zoom_; }
    bool isMirrored() const { return mirrored_; }

    // Frames are rendered through the looks (the look path), not painted as they come.
    bool isRenderingLooks() const;
    // Frames are taken from the stream at all (either path).
    bool isFollowingFrames() const;

    // The last picture painted; null before the first frame.
    const QImage& picture() const { return picture_; }

    void setRenderer(Renderer renderer);

    static QImage toImage(const cv::Mat& bgra);

Q_SIGNALS:
    // A new picture is shown.
    void pictureChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void followPlainFrames();
    void subscribeForLooks();
    void stopFrames();
    void showPicture(const QImage& picture);

    FrameStream* frames_;
    PreviewLook look_;
    double zoom_ = 1;
    bool mirrored_ = false;
    QImage picture_;

    // Shared with the frame handler, the render job and the hand-off; the
    // handler and the job hold it weakly so they stop once the view is gone.
    std::shared_ptr<PreviewInFlight> inFlight_;
    std::shared_ptr<Renderer> renderer_;
    std::unique_ptr<SerialWorkQueue> renderQueue_;
    // Ended before the queue goes, so no frame is submitted to a queue being destroyed.
    FrameSubscription lookSubscription_;
    std::unique_ptr<LatestFrameSlot> plainSlot_;
};
