#include "camera_ui/faces/face_guide.h"

#include "camera_ui/faces/face_finding.h"
#include "core/cover_placement.h"
#include "core/serial_work_queue.h"
#include "core/time_scale.h"
#include "ui/controls/accent_tick.h"
#include "ui/animated_value.h"
#include "ui/painting/palette.h"
#include "ui/timing.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

constexpr double kCornerRadius = 6;
constexpr double kLineWidth = 1.5;
constexpr double kOpacity = 0.85;
constexpr double kGlideSeconds = 0.18;

QRectF lerp(const QRectF& from, const QRectF& to, double t) {
    return QRectF(from.x() + (to.x() - from.x()) * t, from.y() + (to.y() - from.y()) * t,
                  from.width() + (to.width() - from.width()) * t, from.height() + (to.height() - from.height()) * t);
}

}  // namespace

FaceGuide::FaceGuide(Options options, QWidget* parent)
    : QWidget(parent),
      frames_(options.frames),
      detector_(std::move(options.detector)),
      clock_(std::move(options.clock)),
      glide_(new AnimatedValue(1, this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(glide_, &AnimatedValue::changed, this, qOverload<>(&QWidget::update));
    connect(&Palette::accentTick(), &AccentTick::versionChanged, this, qOverload<>(&QWidget::update));
    connect(&flushTimer_, &QTimer::timeout, this, [this] {
        if (throttle_) throttle_->flush();
    });
}

FaceGuide::~FaceGuide() {
    // No frame may reach the worker once it is being torn down; a search that
    // still runs finishes, and its result finds the guide gone.
    stop();
    worker_.reset();
}

void FaceGuide::setMirrored(bool mirrored) {
    if (mirrored_ == mirrored) return;
    mirrored_ = mirrored;
    update();
}

void FaceGuide::setZoom(double zoom) {
    if (zoom_ == zoom) return;
    zoom_ = zoom;
    update();
}

void FaceGuide::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    observe();
}

void FaceGuide::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    stop();
}

void FaceGuide::observe() {
    if (subscription_.isActive() || frames_ == nullptr || !detector_) return;
    if (!worker_)
        worker_ = std::make_unique<SerialWorkQueue>(QStringLiteral("orlune.camera.faces"), QThread::LowestPriority);

    const unsigned generation = ++generation_;
    auto busy = std::make_shared<std::atomic<bool>>(false);
    SerialWorkQueue* worker = worker_.get();
    std::shared_ptr<FaceFinding> detector = detector_;
    QPointer<FaceGuide> guide(this);

    // Runs on the frame thread or, from the flush timer, on the main thread.
    // The worker outlives every call: the subscription and the timer end first.
    throttle_ = std::make_shared<FrameThrottle>(FrameThrottle::Options{
        .interval = kInterval,
        .onFrame = [busy, worker, detector, guide, generation](const CameraFrame& frame) {
            if (frame.empty() || busy->exchange(true)) return;  // a search still runs: skip this frame
            worker->post([busy, detector, guide, generation, frame] {
                std::vector<QRectF> kept;
                for (const DetectedFace& face : detector->detect(frame.pixels))
                    if (face.confidence > kMinimumConfidence) kept.push_back(face.box);
                const QSize size(frame.width(), frame.height());
                // Free for the next frame first: the worker is serial, so results still reach
                // the main thread in the order of their frames.
                busy->store(false);
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [guide, generation, size, kept = std::move(kept)]() mutable {
                        if (guide) guide->applyResult(generation, size, std::move(kept));
                    },
                    Qt::QueuedConnection);
            });
        },
        .clock = clock_,
    });

    std::shared_ptr<FrameThrottle> throttle = throttle_;
    subscription_ = frames_->subscribe([throttle](const CameraFrame& frame) { throttle->put(frame); });
    // Closes the last interval when the frames stop; frames that keep coming close the others.
    flushTimer_.start(std::max(TimeScale::scaled(kInterval), std::chrono::milliseconds(1)));
}

void FaceGuide::stop() {
    subscription_.reset();
    flushTimer_.stop();
    throttle_.reset();
    ++generation_;  // results still on their way belong to the old subscription
    const bool hadBoxes = !faces_.empty() || !frameSize_.isEmpty();
    faces_.clear();
    gliding_.clear();
    frameSize_ = QSize();
    glide_->setImmediately(1);
    if (hadBoxes) update();
}

void FaceGuide::applyResult(unsigned generation, QSize frameSize, std::vector<QRectF> faces) {
    if (generation != generation_ || !subscription_.isActive()) return;
    // The boxes glide from wherever they are drawn now.
    const double progress = glide_->value();
    std::vector<QRectF> from;
    for (std::size_t i = 0; i < std::max(faces_.size(), gliding_.size()); ++i) {
        if (i >= faces_.size())
            from.push_back(gliding_[i]);
        else
            from.push_back(i < gliding_.size() ? lerp(gliding_[i], faces_[i], progress) : faces_[i]);
    }
    gliding_ = std::move(from);
    frameSize_ = frameSize;
    faces_ = std::move(faces);
    glide_->setImmediately(0);
    glide_->animateTo(1, Timing::bezier(QPointF(0, 0), QPointF(0.58, 1), kGlideSeconds));
    update();
    Q_EMIT facesChanged();
}

QRectF FaceGuide::boxInView(const QRectF& face, const QSizeF& frameSize, const QSizeF& view, bool mirrored,
                            double zoom) {
    if (frameSize.width() <= 0 || frameSize.height() <= 0 || view.width() <= 0 || view.height() <= 0) return {};
    // The frame as the viewfinder shows it: filling the view, centred, the overhang cut off.
    const QRectF shown = coverRect(frameSize, QRectF(QPointF(0, 0), view));
    const double left = mirrored ? 1 - face.right() : face.left();
    const QRectF box(shown.x() + shown.width() * left, shown.y() + shown.height() * face.top(),
                     shown.width() * face.width(), shown.height() * face.height());
    // The viewfinder's zoom scales the picture about the view's centre.
    const QPointF centre(view.width() / 2, view.height() / 2);
    return QRectF(centre + (box.topLeft() - centre) * zoom, box.size() * zoom);
}

std::vector<QRectF> FaceGuide::boxes() const {
    std::vector<QRectF> result;
    result.reserve(faces_.size());
    for (const QRectF& face : faces_) result.push_back(boxInView(face, frameSize_, size(), mirrored_, zoom_));
    return result;
}

void FaceGuide::paintEvent(QPaintEvent*) {
    const std::size_t count = std::max(faces_.size(), gliding_.size());
    if (count == 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor colour = Palette::accent();
    const double progress = glide_->value();
    for (std::size_t i = 0; i < count; ++i) {
        QRectF face;
        double opacity = 1;
        if (i < faces_.size() && i < gliding_.size()) {
            face = lerp(gliding_[i], faces_[i], progress);
        } else if (i < faces_.size()) {
            face = faces_[i];
            opacity = progress;  // a new box fades in
        } else {
            face = gliding_[i];
            opacity = 1 - progress;  // a box without a face any more fades out
        }
        const QRectF box = boxInView(face, frameSize_, size(), mirrored_, zoom_);
        if (box.isEmpty() || opacity <= 0) continue;
        // The stroke lies inside the box's edge.
        const double inset = kLineWidth / 2;
        QPainterPath outline;
        outline.addRoundedRect(box.adjusted(inset, inset, -inset, -inset), kCornerRadius - inset,
                               kCornerRadius - inset);
        colour.setAlphaF(static_cast<float>(kOpacity * opacity));
        painter.setPen(QPen(colour, kLineWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(outline);
    }
}
