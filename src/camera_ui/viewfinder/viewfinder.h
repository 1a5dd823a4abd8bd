#pragma once

#include "camera/stream/frame_stream.h"
#include "camera_ui/viewfinder/preview_look.h"
#include "camera_ui/viewfinder/preview_scaler.h"
#include "core/capture_context.h"

#include <opencv2/core/mat.hpp>

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>

class PreviewInFlight;
class SerialWorkQueue;

// The live camera picture. Frames are taken on the camera's frame thread, one
// at a time (a frame that arrives while one is in flight is dropped), and
// prepared on the "orlune.camera.preview" thread: scaled once to the view's
// device pixels, with its zoom, mirror and fill already applied, so the main
// thread paints a ready picture one to one. With no look on (the plain path)
// that is all; with a look or a portrait blur on, the frame is also rendered
// through the capture pipeline's look stages: at the view's size when every
// stage allows it, else at the camera's size before scaling, so the preview
// shows what the capture will. The picture fills the view, cutting off the
// sides of a frame whose proportions differ; the zoom and mirror act about the
// centre, clipped to the view. A picture made before the view changed size,
// zoom or mirror is drawn transformed until the next one comes.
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
    const QImage& picture() const { return picture_.image; }
    // What the last picture was made for: it is painted one to one while the view still matches.
    const PreviewGeometry& pictureGeometry() const { return picture_.geometry; }
    // How the view shows pictures now.
    PreviewGeometry geometry() const;

    void setRenderer(Renderer renderer);

    // Makes ready on the preview thread, now, what the first frame's picture
    // is scaled into for the view's present size, so that the first picture
    // comes as quickly as the ones after it.
    void prepareBuffers();

    static QImage toImage(const cv::Mat& bgra);

Q_SIGNALS:
    // A new picture is shown.
    void pictureChanged();
    // The first picture has been painted.
    void firstPictureShown();

public:
    // A frame prepared for the view: `image` shows the `source` part of a
    // frame of `frameSize`, mirrored when `mirrored`, scaled for `geometry`.
    struct Picture {
        QImage image;
        PreviewGeometry geometry;
        cv::Size frameSize;
        cv::Rect source;
        bool mirrored = false;
    };
    // Runs on the preview thread: the picture of one frame with these looks
    // (rendered by `renderer` when a look is on; none without a renderer).
    static Picture prepare(const cv::Mat& frame, const PreviewLook& look, const PreviewGeometry& geometry,
                           const Renderer* renderer, PreviewScaler& scaler);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow();
    void stopFrames();
    void showPicture(const Picture& picture);
    void storeGeometry();
    void notePictureShown();

    FrameStream* frames_;
    PreviewLook look_;
    double zoom_ = 1;
    bool mirrored_ = false;
    Picture picture_;
    bool pictureShown_ = false;

    // Shared with the frame handler, the render job and the hand-off; the
    // handler and the job hold it weakly so they stop once the view is gone.
    std::shared_ptr<PreviewInFlight> inFlight_;
    std::shared_ptr<Renderer> renderer_;
    // Used by the preview thread only, one job at a time.
    std::shared_ptr<PreviewScaler> scaler_;
    std::unique_ptr<SerialWorkQueue> renderQueue_;
    // Ended before the queue goes, so no frame is submitted to a queue being destroyed.
    FrameSubscription subscription_;
};
