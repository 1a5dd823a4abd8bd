#include "camera_ui/viewfinder.h"

#include "camera/stream/latest_frame_slot.h"
#include "camera_ui/preview_in_flight.h"
#include "core/boot_trace.h"
#include "core/cover_placement.h"
#include "core/serial_work_queue.h"
#include "looks/render_pipeline.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPointer>

Viewfinder::Viewfinder(FrameStream* frames, QWidget* parent)
    : QWidget(parent),
      frames_(frames),
      inFlight_(std::make_shared<PreviewInFlight>()),
      renderer_(std::make_shared<Renderer>(&Looks::process)),
      renderQueue_(std::make_unique<SerialWorkQueue>(QStringLiteral("orlune.camera.preview"), QThread::HighPriority)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    apply(look_);
}

Viewfinder::~Viewfinder() {
    // Stop taking frames first, then let a running render finish; its
    // hand-off finds the view gone.
    lookSubscription_.reset();
    plainSlot_.reset();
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
    if (look.needsRendering())
        subscribeForLooks();
    else
        followPlainFrames();
}

bool Viewfinder::isRenderingLooks() const { return lookSubscription_.isActive(); }

bool Viewfinder::isFollowingFrames() const { return lookSubscription_.isActive() || plainSlot_ != nullptr; }

void Viewfinder::setZoom(double zoom) {
    if (zoom_ == zoom) return;
    zoom_ = zoom;
    update();
}

void Viewfinder::setMirrored(bool mirrored) {
    if (mirrored_ == mirrored) return;
    mirrored_ = mirrored;
    update();
}

void Viewfinder::stopFrames() {
    lookSubscription_.reset();
    plainSlot_.reset();
}

void Viewfinder::followPlainFrames() {
    lookSubscription_.reset();
    if (frames_ == nullptr || plainSlot_) return;
    plainSlot_ = std::make_unique<LatestFrameSlot>();
    connect(plainSlot_.get(), &LatestFrameSlot::frameReady, this,
            [this](const CameraFrame& frame) { showPicture(toImage(frame.pixels)); });
    plainSlot_->follow(*frames_);
}

void Viewfinder::subscribeForLooks() {
    plainSlot_.reset();
    // A change between looks keeps the subscription; the next frame taken
    // renders with the new settings.
    if (frames_ == nullptr || lookSubscription_.isActive()) return;

    std::weak_ptr<PreviewInFlight> weakFlight = inFlight_;
    std::weak_ptr<Renderer> weakRenderer = renderer_;
    SerialWorkQueue* queue = renderQueue_.get();
    QPointer<Viewfinder> view(this);

    // Runs on the camera's frame thread. The subscription ends before the
    // queue is destroyed, so `queue` is valid whenever this runs.
    lookSubscription_ = frames_->subscribe([weakFlight, weakRenderer, queue, view](const CameraFrame& frame) {
        const std::shared_ptr<PreviewInFlight> flight = weakFlight.lock();
        if (!flight || !flight->tryBegin()) return;  // gone, or a frame is in flight: drop this one

        queue->post([weakFlight, weakRenderer, view, frame] {
            const std::shared_ptr<PreviewInFlight> flight = weakFlight.lock();
            if (!flight) return;  // the view is gone
            // A renderer replaced since this frame was taken renders nothing,
            // but the hand-off below still clears `busy` for the next frame.
            const std::shared_ptr<Renderer> renderer = weakRenderer.lock();

            const PreviewLook look = flight->snapshot();
            QImage picture;
            if (renderer && !frame.empty()) {
                const cv::Mat rendered = (*renderer)(frame.pixels, look.context());
                if (!rendered.empty() && rendered.type() == CV_8UC4) picture = toImage(rendered);
            }

            // The hand-off always runs on the main thread and always clears
            // `busy`; the picture is shown only if the view still exists.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [flight, view, picture] {
                    if (view && !picture.isNull()) view->showPicture(picture);
                    flight->finish();
                },
                Qt::QueuedConnection);
        });
    });
}

QImage Viewfinder::toImage(const cv::Mat& bgra) {
    if (bgra.empty() || bgra.type() != CV_8UC4) return {};
    // BGRA in memory is Qt's 32-bit RGB on a little-endian machine. The
    // picture shares the frame's pixels (nobody writes into a delivered frame)
    // and keeps them alive for as long as it lives.
    auto owner = std::make_unique<cv::Mat>(bgra);
    const cv::Mat& pixels = *owner;
    return QImage(pixels.data, pixels.cols, pixels.rows, static_cast<qsizetype>(pixels.step), QImage::Format_RGB32,
                  [](void* mat) { std::unique_ptr<cv::Mat> released(static_cast<cv::Mat*>(mat)); }, owner.release());
}

void Viewfinder::showPicture(const QImage& picture) {
    picture_ = picture;
    update();
    Q_EMIT pictureChanged();
}

void Viewfinder::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (picture_.isNull()) return;

    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipRect(rect());
    const QPointF centre = QRectF(rect()).center();
    painter.translate(centre);
    painter.scale(mirrored_ ? -zoom_ : zoom_, zoom_);

    // Cover the view (centred on the origin now), cutting off whatever sticks out.
    painter.drawImage(coverRect(picture_.size(), QRectF(rect()).translated(-centre)), picture_);
    Boot::markOnce(QStringLiteral("first camera frame shown"));
}
