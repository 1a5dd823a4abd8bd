#include "camera_ui/viewfinder/viewfinder_stack.h"

#include "camera/stream/capture_core.h"
#include "camera_ui/bands/fade_transition.h"
#include "camera_ui/capture_controls.h"
#include "camera_ui/controls/control_cluster.h"
#include "camera_ui/faces/cascade_face_detector.h"
#include "camera_ui/faces/face_guide.h"
#include "camera_ui/notices/countdown_overlay.h"
#include "camera_ui/viewfinder/capture_flight.h"
#include "camera_ui/viewfinder/fill_layer.h"
#include "camera_ui/viewfinder/grid_overlay.h"
#include "camera_ui/viewfinder/level_overlay.h"
#include "camera_ui/viewfinder/viewfinder.h"
#include "camera_ui/viewfinder/viewfinder_fallback.h"
#include "core/orlune_state.h"
#include "core/time_scale.h"
#include "core/when_ready.h"
#include "library/picture_loader.h"

#include <QKeySequence>
#include <QShortcut>
#include <QtConcurrent>

#include <chrono>

namespace {

constexpr double kFlashOpacity = 0.55;
constexpr double kDismissOpacity = 0.001;
// The cluster's margins from the picture's sides and bottom.
constexpr int kClusterSideMargin = 10;
constexpr int kClusterBottomMargin = 8;
// How long a window not yet on screen waits for the first picture of a
// camera start under way. A camera quick to start shows in the first paint,
// where otherwise the stand-in would be painted first and every later paint
// would wait for the display server to take that picture; a slower one is
// not waited for much longer than the first paint takes anyway.
constexpr auto kFirstPictureWait = std::chrono::milliseconds(50);

}  // namespace

ViewfinderStack::ViewfinderStack(CaptureCore& capture, OrluneState& state, CaptureControls& controls,
                                 QWidget* parent, std::shared_ptr<FaceFinding> faceDetector)
    : QWidget(parent),
      capture_(capture),
      state_(state),
      controls_(controls),
      // The aids are lasting layers, shown or hidden like the status panel.
      grid_(new GridOverlay(this)),
      level_(new LevelOverlay(this)),
      faceGuide_(new FaceGuide(
          FaceGuide::Options{
              .frames = &capture_.frames(),
              .detector = faceDetector ? std::move(faceDetector) : std::make_shared<CascadeFaceDetector>(),
          },
          this)),
      gridFade_(new FadeTransition(grid_, FadeTransition::Start::absent)),
      levelFade_(new FadeTransition(level_, FadeTransition::Start::absent)),
      countdown_(new CountdownOverlay(this)),
      flash_(new FillLayer(QColor::fromRgbF(0, 0, 0, kFlashOpacity), FillLayer::Clicks::passThrough, this)),
      clusterDismiss_(new FillLayer(QColor::fromRgbF(0, 0, 0, kDismissOpacity), FillLayer::Clicks::catchClicks,
                                    this)),
      countdownFade_(new FadeTransition(countdown_, FadeTransition::Start::absent)),
      flashFade_(new FadeTransition(flash_, FadeTransition::Start::absent)),
      clusterDismissFade_(new FadeTransition(clusterDismiss_, FadeTransition::Start::absent)) {
    // Over the picture, under the countdown: grid, level, face guide.
    faceGuide_->hide();
    for (QWidget* aid : {static_cast<QWidget*>(grid_), static_cast<QWidget*>(level_), static_cast<QWidget*>(faceGuide_)})
        aid->stackUnder(countdown_);
    // The cluster is made when first opened: at launch nobody sees it.
    if (state_.clusterExpanded()) makeCluster();
    connect(&state_, &OrluneState::clusterExpandedChanged, this, [this](bool expanded) {
        if (expanded && !cluster_) makeCluster();
    });
    connect(countdown_, &CountdownOverlay::cancelRequested, this, [this] { controls_.cancelCountdown(); });
    connect(clusterDismiss_, &FillLayer::clicked, this, [this] { state_.setClusterExpanded(false); });

    // Escape closes an open control cluster; with it closed, Escape does nothing.
    // While a countdown runs Escape belongs to the main menu's "Cancel Timer":
    // two owners of one key in a window would make Qt fire neither.
    escape_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape_->setContext(Qt::WindowShortcut);
    escape_->setEnabled(!state_.countdown());
    connect(escape_, &QShortcut::activated, this, [this] {
        if (state_.clusterExpanded()) state_.setClusterExpanded(false);
    });
    connect(&state_, &OrluneState::countdownChanged, escape_,
            [this](std::optional<qint64> countdown) { escape_->setEnabled(!countdown); });

    connect(&capture_, &CaptureCore::statusChanged, this, &ViewfinderStack::syncPicture);
    // What the picture is drawn with: the look, the blur and its conditions, zoom and mirroring.
    connect(&state_, &OrluneState::filterIDChanged, this, &ViewfinderStack::syncViewfinderSettings);
    connect(&state_, &OrluneState::effectIDChanged, this, &ViewfinderStack::syncViewfinderSettings);
    connect(&state_, &OrluneState::styleIDChanged, this, &ViewfinderStack::syncViewfinderSettings);
    connect(&state_, &OrluneState::modeChanged, this, &ViewfinderStack::syncViewfinderSettings);
    connect(&state_, &OrluneState::depthEnabledChanged, this, &ViewfinderStack::syncViewfinderSettings);
    connect(&state_, &OrluneState::mirrorPreviewChanged, this, &ViewfinderStack::syncViewfinderSettings);
    connect(&state_, &OrluneState::portraitBlurChanged, this, &ViewfinderStack::syncViewfinderSettings);
    connect(&state_, &OrluneState::nightStrengthChanged, this, &ViewfinderStack::syncViewfinderSettings);
    connect(&state_, &OrluneState::exposureBiasChanged, this, &ViewfinderStack::syncViewfinderSettings);
    connect(&state_, &OrluneState::zoomChanged, this, &ViewfinderStack::syncViewfinderSettings);
    // The composition aids; the face guide follows the picture's mirror and zoom.
    connect(&state_, &OrluneState::gridEnabledChanged, this, &ViewfinderStack::syncAids);
    connect(&state_, &OrluneState::levelEnabledChanged, this, &ViewfinderStack::syncAids);
    connect(&state_, &OrluneState::showFaceGuideChanged, this, &ViewfinderStack::syncAids);
    connect(&state_, &OrluneState::mirrorPreviewChanged, this, &ViewfinderStack::syncAids);
    connect(&state_, &OrluneState::zoomChanged, this, &ViewfinderStack::syncAids);
    // The countdown, the shutter flash and the dismiss layer of the open cluster.
    connect(&state_, &OrluneState::countdownChanged, this, &ViewfinderStack::syncOverlays);
    connect(&state_, &OrluneState::shutterFlashChanged, this, &ViewfinderStack::syncOverlays);
    connect(&state_, &OrluneState::clusterExpandedChanged, this, &ViewfinderStack::syncOverlays);
    connect(&state_, &OrluneState::capturePulseChanged, this, &ViewfinderStack::syncFlight);
    connect(&controls_, &CaptureControls::lastAssetChanged, this, &ViewfinderStack::syncFlight);

    syncPicture();
    syncAids();
    syncOverlays();
    syncFlight();
}

PreviewLook ViewfinderStack::lookFor(const OrluneState& state) {
    const bool blurs = state.depthEnabled() &&
                       (state.mode() == CaptureMode::portrait || state.mode() == CaptureMode::cinematic);
    return PreviewLook{
        .filterID = state.filterID(),
        .effectID = state.effectID(),
        .styleID = state.styleID(),
        .nightStrength = state.nightStrength(),
        .portraitBlur = blurs ? state.portraitBlur() : 0.0F,
        .exposure = state.exposureBias(),
    };
}

void ViewfinderStack::syncPicture() {
    const bool running = capture_.status().isRunning();
    const bool starting = capture_.status().kind() == CaptureStatus::Kind::searching;
    // While the live picture covers the stack, the stack counts as opaque, so
    // the backdrop behind it is not painted again with every frame.
    setAttribute(Qt::WA_OpaquePaintEvent, running);
    // A view that has shown the camera goes when the camera stops running;
    // one made ahead for a start stays, hidden, while that start is under way.
    if (viewfinder_ && !running && !(starting && viewfinder_->isHidden())) {
        // Its frames stop when it goes; a render still in flight then finds
        // the view gone when it hands off.
        viewfinder_->hide();
        viewfinder_->deleteLater();
        viewfinder_ = nullptr;
    }
    // Made as soon as a start is under way on screen: following the camera
    // before the start is published, it takes the start's first frame the
    // moment frames flow and has its picture ready by the time it is shown.
    if (!viewfinder_ && (running || (starting && isVisible()))) makeViewfinder();
    if (running && viewfinder_->isHidden()) viewfinder_->show();
    // Made the first time the stack is on screen without a picture (a camera
    // started with the launch is usually running by then), and after that
    // only shown or hidden: the camera stops while the window closes, and a
    // widget born into a window being torn down crashes Qt.
    if (!fallback_ && !running && isVisible()) makeFallback();
    syncFirstPaintHold();
    if (!fallback_) return;
    fallback_->setStatus(capture_.status());
    if (running == fallback_->isHidden()) return;
    if (running) {
        fallback_->hide();
    } else {
        fallback_->setGeometry(rect());
        fallback_->show();
        fallback_->lower();
    }
}

void ViewfinderStack::syncViewfinderSettings() {
    if (!viewfinder_) return;
    viewfinder_->apply(lookFor(state_));
    viewfinder_->setZoom(state_.zoom());
    viewfinder_->setMirrored(state_.mirrorPreview());
}

void ViewfinderStack::syncOverlays() {
    const std::optional<qint64> countdown = state_.countdown();
    if (countdown) countdown_->setSeconds(*countdown);
    countdownFade_->setPresent(countdown.has_value(), Timing::spring(0.3, 0.7));
    flashFade_->setPresent(state_.shutterFlash(), Timing::bezier(QPointF(0, 0), QPointF(0.58, 1), 0.12));
    clusterDismissFade_->setPresent(state_.clusterExpanded() && !countdown, Timing::easeInOut(0.18));
    layOut();
}

void ViewfinderStack::syncAids() {
    gridFade_->setPresent(state_.gridEnabled(), Timing::easeInOut(0.2));
    levelFade_->setPresent(state_.levelEnabled(), Timing::easeInOut(0.2));
    faceGuide_->setMirrored(state_.mirrorPreview());
    faceGuide_->setZoom(state_.zoom());
    // Hidden, the guide takes no frames and forgets its boxes; shown again, it starts empty.
    faceGuide_->setVisible(state_.showFaceGuide());
}

void ViewfinderStack::syncFlight() {
    const std::optional<CapturedAsset> asset = controls_.lastAsset();
    const bool flies = state_.capturePulse() && asset.has_value();
    if (flight_ && (!flies || flight_->url() != QUrl::fromLocalFile(asset->url))) {
        flight_->hide();
        flight_->deleteLater();
        flight_ = nullptr;
    }
    if (!flies || flight_) return;

    flight_ = new CaptureFlight(QUrl::fromLocalFile(asset->url), asset->kind == CapturedAsset::Kind::movie, this);
    flight_->setGeometry(rect());
    flight_->stackUnder(clusterDismiss_);
    flight_->show();
    QPointer<CaptureFlight> card = flight_;
    const QString path = asset->url;
    whenReady(QtConcurrent::run(QThreadPool::globalInstance(), [path] { return PictureLoader::loadCapture(path); }), this,
              [card](const QImage& picture) {
                  if (card && !picture.isNull()) card->setPicture(picture);
              });
}

void ViewfinderStack::makeViewfinder() {
    viewfinder_ = new Viewfinder(&capture_.frames(), this);
    // Queued: the microphone opens after the paint, not inside it.
    connect(viewfinder_, &Viewfinder::firstPictureShown, &capture_, &CaptureCore::pictureShown, Qt::QueuedConnection);
    viewfinder_->lower();
    viewfinder_->setGeometry(rect());
    syncViewfinderSettings();
    viewfinder_->prepareBuffers();
    connect(viewfinder_, &Viewfinder::pictureChanged, this, &ViewfinderStack::syncFirstPaintHold);
}

ViewfinderFallback* ViewfinderStack::fallback() {
    if (!fallback_) makeFallback();
    return fallback_;
}

void ViewfinderStack::makeFallback() {
    fallback_ = new ViewfinderFallback(this);
    fallback_->setOffersScan(true);
    connect(fallback_, &ViewfinderFallback::scanRequested, this, &ViewfinderStack::scanRequested);
    fallback_->setStatus(capture_.status());
    fallback_->setGeometry(rect());
    fallback_->setContentArea(clusterArea());
    fallback_->lower();
    fallback_->hide();
}

void ViewfinderStack::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    holdFirstPaint();
    syncPicture();
}

bool ViewfinderStack::awaitsFirstPicture() const {
    const CaptureStatus& status = capture_.status();
    if (status.kind() == CaptureStatus::Kind::searching) return true;
    if (!status.isRunning()) return false;
    // A picture made before the view had its size (the camera ran before the
    // window was laid out) would be painted stretched: the next one is awaited.
    return !viewfinder_ || viewfinder_->picture().isNull() || viewfinder_->pictureGeometry() != viewfinder_->geometry();
}

void ViewfinderStack::holdFirstPaint() {
    if (awaitsFirstPicture())
        firstPaintHold_ = std::make_unique<FirstPaintHold>(window(), TimeScale::scaled(kFirstPictureWait));
}

void ViewfinderStack::syncFirstPaintHold() {
    if (firstPaintHold_ && !awaitsFirstPicture()) firstPaintHold_.reset();
}

void ViewfinderStack::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOut();
}

ControlCluster* ViewfinderStack::controlCluster() {
    if (!cluster_) makeCluster();
    return cluster_;
}

void ViewfinderStack::makeCluster() {
    cluster_ = new ControlCluster(state_, this);
    cluster_->setCapabilities(capture_.capabilities());
    connect(&capture_, &CaptureCore::capabilitiesChanged, cluster_, &ControlCluster::setCapabilities);
    // Where it stood when it was made with the stack: over every other layer.
    cluster_->raise();
    layOut();
}

void ViewfinderStack::layOut() {
    for (QWidget* layer : {static_cast<QWidget*>(viewfinder_.data()), static_cast<QWidget*>(fallback_),
                           static_cast<QWidget*>(grid_), static_cast<QWidget*>(level_),
                           static_cast<QWidget*>(faceGuide_), static_cast<QWidget*>(countdown_),
                           static_cast<QWidget*>(flash_), static_cast<QWidget*>(flight_.data()),
                           static_cast<QWidget*>(clusterDismiss_)}) {
        if (layer) layer->setGeometry(rect());
    }
    // The status panel's words and scan button keep to the part of the
    // picture the bands, zoom control and notices leave clear.
    if (fallback_) fallback_->setContentArea(clusterArea());
    // The cluster stands at the bottom centre of its area, as tall as its
    // content allows and never taller than the area.
    if (!cluster_) return;
    const QRect area = clusterArea();
    const int room = std::max(0, area.height() - kClusterBottomMargin);
    cluster_->setAvailable(height(), room);
    const int clusterHeight = std::min(cluster_->sizeHint().height(), room);
    cluster_->setGeometry(area.left() + kClusterSideMargin, area.bottom() + 1 - kClusterBottomMargin - clusterHeight,
                          std::max(0, area.width() - 2 * kClusterSideMargin), clusterHeight);
}

void ViewfinderStack::setClusterArea(const QRect& area) {
    if (clusterArea_ == area) return;
    clusterArea_ = area;
    layOut();
}

QRect ViewfinderStack::clusterArea() const { return clusterArea_ ? (*clusterArea_ & rect()) : rect(); }
