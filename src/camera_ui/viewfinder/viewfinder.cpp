#include "camera_ui/viewfinder/viewfinder.h"

#include "camera_ui/viewfinder/preview_in_flight.h"
#include "core/boot_trace.h"
#include "core/cover_placement.h"
#include "core/serial_work_queue.h"
#include "looks/render_pipeline.h"
#include "platform/system/mapped_libraries.h"

#include <QCoreApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>

#include <cmath>

namespace {

// A rendered picture to place, or none when the look gave nothing usable.
cv::Mat usable(const cv::Mat& rendered) {
    return !rendered.empty() && rendered.type() == CV_8UC4 ? rendered : cv::Mat();
}

}  // namespace

Viewfinder::Viewfinder(FrameStream* frames, QWidget* parent)
    : QWidget(parent),
      frames_(frames),
      inFlight_(std::make_shared<PreviewInFlight>()),
      renderer_(std::make_shared<Renderer>(&Looks::process)),
      scaler_(std::make_shared<PreviewScaler>()),
      renderQueue_(std::make_unique<SerialWorkQueue>(QStringLiteral("orlune.camera.preview"), QThread::HighPriority)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    storeGeometry();
    apply(look_);
}

Viewfinder::~Viewfinder() {
    // Stop taking frames first, then let a running job finish; its hand-off
    // finds the view gone.
    subscription_.reset();
    renderQueue_.reset();
}

void Viewfinder::setRenderer(Renderer renderer) {
    // Read by the render job on another thread: replaced only while no frame is taken.
    stopFrames();
    renderer_ = std::make_shared<Renderer>(std::move(renderer));
    apply(look_);
}

void Viewfinder::apply(const PreviewLook& look) {
    look_ = look;
    inFlight_->store(look);
    storeGeometry();
    // A change of path or look keeps the subscription; the next frame taken
    // is prepared with the new settings.
    follow();
}

bool Viewfinder::isRenderingLooks() const { return subscription_.isActive() && look_.needsRendering(); }

bool Viewfinder::isFollowingFrames() const { return subscription_.isActive(); }

void Viewfinder::setZoom(double zoom) {
    if (zoom_ == zoom) return;
    zoom_ = zoom;
    storeGeometry();
    update();
}

void Viewfinder::setMirrored(bool mirrored) {
    if (mirrored_ == mirrored) return;
    mirrored_ = mirrored;
    storeGeometry();
    update();
}

PreviewGeometry Viewfinder::geometry() const {
    const double ratio = devicePixelRatioF();
    return PreviewGeometry{
        .pixels = QSize(static_cast<int>(std::lround(width() * ratio)), static_cast<int>(std::lround(height() * ratio))),
        .pixelRatio = ratio,
        .zoom = zoom_,
        .mirrored = mirrored_,
    };
}

void Viewfinder::storeGeometry() { inFlight_->storeGeometry(geometry()); }

void Viewfinder::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    storeGeometry();
}

void Viewfinder::prepareBuffers() {
    const cv::Size output = PreviewPlacement::outputFor(geometry());
    if (output.empty()) return;
    renderQueue_->post([scaler = scaler_, output] { scaler->prepare(output); });
}

void Viewfinder::stopFrames() { subscription_.reset(); }

void Viewfinder::follow() {
    if (frames_ == nullptr || subscription_.isActive()) return;

    std::weak_ptr<PreviewInFlight> weakFlight = inFlight_;
    std::weak_ptr<Renderer> weakRenderer = renderer_;
    std::shared_ptr<PreviewScaler> scaler = scaler_;
    SerialWorkQueue* queue = renderQueue_.get();
    QPointer<Viewfinder> view(this);

    // Runs on the camera's frame thread. The subscription ends before the
    // queue is destroyed, so `queue` is valid whenever this runs.
    subscription_ = frames_->subscribe([weakFlight, weakRenderer, scaler, queue, view](const CameraFrame& frame) {
        const std::shared_ptr<PreviewInFlight> flight = weakFlight.lock();
        if (!flight || !flight->tryBegin()) return;  // gone, or a frame is in flight: drop this one

        queue->post([weakFlight, weakRenderer, scaler, view, frame] {
            const std::shared_ptr<PreviewInFlight> flight = weakFlight.lock();
            if (!flight) return;  // the view is gone
            // A renderer replaced since this frame was taken renders nothing,
            // but the hand-off below still clears `busy` for the next frame.
            const std::shared_ptr<Renderer> renderer = weakRenderer.lock();
            Picture picture = prepare(frame.pixels, flight->snapshot(), flight->geometry(), renderer.get(), *scaler);

            // The hand-off always runs on the main thread and always clears
            // `busy`; the picture is shown only if the view still exists.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [flight, view, picture = std::move(picture)] {
                    if (view && !picture.image.isNull()) view->showPicture(picture);
                    flight->finish();
                },
                Qt::QueuedConnection);
        });
    });
}

Viewfinder::Picture Viewfinder::prepare(const cv::Mat& frame, const PreviewLook& look, const PreviewGeometry& geometry,
                                        const Renderer* renderer, PreviewScaler& scaler) {
    if (frame.empty() || frame.type() != CV_8UC4) return {};
    const PreviewPlacement placement = PreviewPlacement::of(frame.size(), geometry);
    const auto placed = [&](const cv::Mat& rendered) {
        PreviewPlacement there = placement;
        there.source = placement.sourceIn(rendered.size(), frame.size());
        return scaler.place(rendered, there);
    };

    cv::Mat shown;
    if (!look.needsRendering()) {
        shown = scaler.place(frame, placement);
    } else if (renderer != nullptr) {
        const CaptureContext context = look.context();
        PreviewLook::RenderSize size = look.renderSize();
        if (size == PreviewLook::RenderSize::viewWhenShrunk) {
            // Zoomed in far enough to show the camera's pixels larger, an
            // outline drawn at the view's size would grow with them; in a
            // view under three quarters of the camera's scale, outlines a
            // pixel wide there would be too bold and blurs too wide.
            const bool holds = placement.wholeScale >= PreviewLook::kScaleFreeDownTo && placement.wholeScale < 1;
            size = holds ? PreviewLook::RenderSize::view : PreviewLook::RenderSize::shownPartAtCameraSize;
        }
        switch (size) {
        case PreviewLook::RenderSize::viewWhenShrunk:
        case PreviewLook::RenderSize::view: {
            const cv::Mat scaled = scaler.place(frame, placement);
            if (!scaled.empty()) shown = usable((*renderer)(scaled, context));
            break;
        }
        case PreviewLook::RenderSize::wholeFrameAtViewScale: {
            const cv::Mat rendered = usable((*renderer)(scaler.shrink(frame, placement.wholeScale), context));
            if (!rendered.empty()) shown = placed(rendered);
            break;
        }
        case PreviewLook::RenderSize::shownPartAtCameraSize: {
            // The frame's centre around the part shown: the effect sees every
            // pixel it reads for the part, and its centre where it was.
            const cv::Rect around = PreviewPlacement::renderedAround(placement.source, frame.size());
            const cv::Mat rendered = usable((*renderer)(frame(around), context));
            if (rendered.empty()) break;
            PreviewPlacement there = placement;
            there.source = rendered.size() == around.size() ? placement.source - around.tl()
                                                           : placement.sourceIn(rendered.size(), frame.size());
            shown = scaler.place(rendered, there);
            break;
        }
        case PreviewLook::RenderSize::camera: {
            const cv::Mat rendered = usable((*renderer)(frame, context));
            if (!rendered.empty()) shown = placed(rendered);
            break;
        }
        }
    }

    Picture picture;
    picture.image = toImage(shown);
    if (picture.image.isNull()) return {};
    picture.image.setDevicePixelRatio(geometry.pixelRatio > 0 ? geometry.pixelRatio : 1.0);
    picture.geometry = geometry;
    picture.frameSize = frame.size();
    picture.source = placement.source;
    picture.mirrored = placement.mirrored;
    return picture;
}

QImage Viewfinder::toImage(const cv::Mat& bgra) {
    if (bgra.empty() || bgra.type() != CV_8UC4) return {};
    // BGRA in memory is Qt's 32-bit RGB on a little-endian machine. The
    // picture shares the pixels (nobody writes into them while it is shown)
    // and keeps them alive for as long as it lives.
    auto owner = std::make_unique<cv::Mat>(bgra);
    const cv::Mat& pixels = *owner;
    return QImage(pixels.data, pixels.cols, pixels.rows, static_cast<qsizetype>(pixels.step), QImage::Format_RGB32,
                  [](void* mat) { std::unique_ptr<cv::Mat> released(static_cast<cv::Mat*>(mat)); }, owner.release());
}

void Viewfinder::showPicture(const Picture& picture) {
    // A hidden view is resized without a resize event: the next frame is
    // prepared for the size it has now.
    if (picture.geometry != geometry()) storeGeometry();
    picture_ = picture;
    update();
    Q_EMIT pictureChanged();
}

void Viewfinder::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const PreviewGeometry now = geometry();
    if (now != inFlight_->geometry()) storeGeometry();  // moved to a screen of another pixel ratio
    const QImage& image = picture_.image;
    if (image.isNull()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }

    if (picture_.geometry == now) {
        // Made for the view as it is: one to one, centred (smaller than the view only when zoomed out).
        if (image.size() != now.pixels) painter.fillRect(rect(), Qt::black);
        const QSizeF size = image.deviceIndependentSize();
        const QPointF topLeft((width() - size.width()) / 2, (height() - size.height()) / 2);
        // One rectangle of the exposed area at a time: within a plain
        // rectangle the picture is copied row by row, where the rounded
        // corners of the picture area would make every row a clipped blend.
        for (const QRect& part : event->region()) {
            painter.setClipRect(part);
            painter.drawImage(topLeft, image);
        }
        notePictureShown();
        return;
    }

    // Made before the view changed: the part of the frame it shows is drawn
    // where the whole frame would fill the view, zoomed and mirrored about
    // the centre, until a picture for the new view comes.
    painter.fillRect(rect(), Qt::black);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipRect(rect());
    const QPointF centre = QRectF(rect()).center();
    painter.translate(centre);
    const bool flip = mirrored_ != picture_.mirrored;
    painter.scale(flip ? -zoom_ : zoom_, zoom_);
    const QSize frameSize(picture_.frameSize.width, picture_.frameSize.height);
    const QRectF whole = coverRect(frameSize, QRectF(rect()).translated(-centre));
    const double sx = whole.width() / frameSize.width();
    const double sy = whole.height() / frameSize.height();
    const cv::Rect& source = picture_.source;
    const QRectF target(whole.left() + source.x * sx, whole.top() + source.y * sy, source.width * sx,
                        source.height * sy);
    painter.drawImage(target, image);
    notePictureShown();
}

void Viewfinder::notePictureShown() {
    if (pictureShown_) return;
    pictureShown_ = true;
    if (Boot::markOnce(QStringLiteral("first camera frame shown"))) {
        // What the launch loaded to get here, before anything that waits for
        // the first picture (the microphone, the update check) loads more.
        const QStringList libraries = MappedLibraries::now();
        Boot::mark(QStringLiteral("libraries mapped at the first picture (%1): %2")
                       .arg(libraries.size())
                       .arg(libraries.join(u' ')));
    }
    // The first camera picture ends the start-up of a window opened on the camera.
    Boot::startupDone();
    Q_EMIT firstPictureShown();
}
