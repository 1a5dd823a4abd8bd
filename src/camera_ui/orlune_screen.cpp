#include "camera_ui/orlune_screen.h"

#include "camera/stream/capture_core.h"
#include "camera_ui/bands/bottom_band.h"
#include "camera_ui/bands/fade_transition.h"
#include "camera_ui/bands/layer_cache.h"
#include "camera_ui/bands/simulated_badge.h"
#include "camera_ui/bands/top_strip.h"
#include "camera_ui/controls/camera_source_toggle.h"
#include "camera_ui/controls/flip_button.h"
#include "camera_ui/controls/focal_dial.h"
#include "camera_ui/controls/long_press.h"
#include "camera_ui/controls/zoom_pills.h"
#include "camera_ui/coordinator_controls.h"
#include "camera_ui/notices/continuity_help_sheet.h"
#include "camera_ui/notices/feedback_toast.h"
#include "camera_ui/notices/iphone_arrived_pill.h"
#include "camera_ui/notices/recording_pill.h"
#include "camera_ui/viewfinder/fill_layer.h"
#include "camera_ui/viewfinder/grid_overlay.h"
#include "camera_ui/viewfinder/viewfinder_stack.h"
#include "core/app_commands.h"
#include "core/app_preferences.h"
#include "core/boot_trace.h"
#include "core/orlune_state.h"
#include "core/time_scale.h"
#include "platform/system/observable_field.h"
#include "ui/animated_value.h"
#include "ui/painting/backdrop_view.h"
#include "ui/sheets/sheet.h"

#include <QPainterPath>
#include <QPointer>
#include <QRegion>
#include <QShowEvent>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int kStripPadding = 16;
constexpr int kNoticeTopPadding = 12;
constexpr int kSourceRowBottomPadding = 8;
constexpr int kToastBottomPadding = 120;
constexpr double kDismissOpacity = 0.001;

std::vector<double> zoomStops() {
    return {std::begin(OrluneScreen::kZoomStops), std::end(OrluneScreen::kZoomStops)};
}

Timing dialSpring() { return Timing::spring(0.3, 0.78); }

bool keepsLivePhoto(CaptureMode mode) { return mode == CaptureMode::photo || mode == CaptureMode::portrait; }

QRegion roundedRegion(const QRect& rect, int radius) {
    QPainterPath path;
    path.addRoundedRect(QRectF(rect), radius, radius);
    return QRegion(path.toFillPolygon().toPolygon());
}

}  // namespace

OrluneScreen::OrluneScreen(CaptureCore& capture, OrluneState& state, ProfileStore& profiles,
                           CaptureCoordinator& coordinator, Gallery& gallery, AppPreferences& preferences,
                           AppCommands& commands, WindowSession session, QWidget* parent)
    : OrluneScreen(capture, state, profiles, std::make_unique<CoordinatorControls>(coordinator), nullptr, gallery,
                   preferences, commands, session, parent) {}

OrluneScreen::OrluneScreen(CaptureCore& capture, OrluneState& state, ProfileStore& profiles,
                           CaptureControls& controls, Gallery& gallery, AppPreferences& preferences,
                           AppCommands& commands, WindowSession session, QWidget* parent)
    : OrluneScreen(capture, state, profiles, nullptr, &controls, gallery, preferences, commands, session, parent) {}

OrluneScreen::OrluneScreen(CaptureCore& capture, OrluneState& state, ProfileStore& profiles,
                           std::unique_ptr<CaptureControls> ownedControls, CaptureControls* controls,
                           Gallery& gallery, AppPreferences& preferences, AppCommands& commands,
                           WindowSession session, QWidget* parent)
    : QWidget(parent),
      capture_(capture),
      state_(state),
      profiles_(profiles),
      ownedControls_(std::move(ownedControls)),
      controls_(controls ? *controls : *ownedControls_),
      gallery_(gallery),
      preferences_(preferences),
      lastMode_(state.mode()),
      arrivalTimer_(new QTimer(this)),
      backdrop_(new BackdropView(Backdrop::plain, this)),
      viewfinderStack_(new ViewfinderStack(capture, state, controls_, this)),
      dialDismiss_(new FillLayer(QColor::fromRgbF(0, 0, 0, kDismissOpacity), FillLayer::Clicks::catchClicks, this)),
      topStrip_(new TopStrip(state, this)),
      sourceToggle_(new CameraSourceToggle(capture, session, this)),
      flipButton_(new FlipButton(capture, state)),
      bottomBand_(new BottomBand(state, controls_, session, this)),
      badge_(new SimulatedBadge(state, session)),
      zoomArea_(new QWidget(this)),
      zoomPills_(new ZoomPills(state, zoomStops(), zoomArea_)),
      focalDial_(new FocalDial(state, zoomStops(), zoomArea_)),
      zoomPillsFade_(new FadeTransition(zoomPills_, FadeTransition::Start::present)),
      focalDialFade_(new FadeTransition(focalDial_, FadeTransition::Start::absent)),
      zoomLongPress_(new LongPress(this)),
      zoomAreaEffect_(new LayerCache(zoomArea_)),
      zoomAreaOpacity_(new AnimatedValue(state.clusterExpanded() ? 0 : 1, this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    dialDismiss_->hide();
    connect(dialDismiss_, &FillLayer::clicked, this, [this] { setShowingDial(false); });
    topStrip_->setBadge(badge_);
    bottomBand_->setFlipButton(flipButton_);
    connect(viewfinderStack_, &ViewfinderStack::scanRequested, this, &OrluneScreen::rescan);

    // The zoom area sits in the controls column, above the dismiss layer.
    zoomArea_->setAttribute(Qt::WA_TranslucentBackground);
    // The controls over the picture are blended over every camera frame:
    // each group keeps its drawing until it changes.
    for (QWidget* group : {static_cast<QWidget*>(topStrip_), static_cast<QWidget*>(sourceToggle_),
                           static_cast<QWidget*>(bottomBand_)})
        new LayerCache(group);
    // The area is fitted again when a control has faded out.
    zoomPills_->installEventFilter(this);
    focalDial_->installEventFilter(this);
    zoomLongPress_->watch(zoomPills_);
    zoomLongPress_->watch(focalDial_);
    connect(zoomLongPress_, &LongPress::recognized, this, [this] {
        zoomPills_->cancelGesture();
        focalDial_->cancelGesture();
        setShowingDial(true);
    });
    connect(focalDial_, &FocalDial::clicked, this, [this] { setShowingDial(false); });
    connect(&state_, &OrluneState::zoomChanged, this, &OrluneScreen::layOutZoomArea);
    connect(&state_, &OrluneState::clusterExpandedChanged, this, &OrluneScreen::clusterExpandedChanged);
    connect(zoomAreaOpacity_, &AnimatedValue::changed, this, [this](double opacity) {
        zoomAreaEffect_->setOpacity(opacity);
    });
    const auto followCamera = [this] {
        zoomPills_->setMaxUsefulZoom(ZoomPills::maxUsefulZoom(capture_.capabilities().maxWidth));
    };
    connect(&capture_, &CaptureCore::capabilitiesChanged, this, followCamera);
    followCamera();
    clusterExpandedChanged(state_.clusterExpanded());

    arrivalTimer_->setSingleShot(true);
    connect(arrivalTimer_, &QTimer::timeout, this, &OrluneScreen::endArrivalNotice);
    connect(&capture_, &CaptureCore::arrivedPhoneChanged, this, &OrluneScreen::syncNotice);
    commands.observe(AppNotification::tamselShowContinuityHelp, this, [this] { setShowingContinuityHelp(true); });

    connect(sourceToggle_, &CameraSourceToggle::explainRequested, this, [this] { setShowingContinuityHelp(true); });
    connect(bottomBand_, &BottomBand::showLibraryRequested, this, &OrluneScreen::showLibraryRequested);
    connect(&preferences_, &AppPreferences::backdropChanged, this, &OrluneScreen::preferencesChanged);
    connect(&preferences_, &AppPreferences::navigationPlacementChanged, this, &OrluneScreen::preferencesChanged);
    connect(&state_, &OrluneState::modeChanged, this, &OrluneScreen::modeChanged);
    connect(&state_, &OrluneState::isRecordingChanged, this, &OrluneScreen::syncNotice);
    connect(&controls_, &CaptureControls::recordingSecondsChanged, this,
            [this] {
                if (recordingPill_) recordingPill_->setSeconds(controls_.recordingSeconds());
            });
    connect(&controls_, &CaptureControls::feedbackChanged, this, &OrluneScreen::syncFeedback);

    preferencesChanged();
    syncNotice();
    syncFeedback();
}

OrluneScreen::~OrluneScreen() {
    // A child destroyed while shown gets no hide event: leaving the screen
    // this way stops the camera just as hiding does.
    if (onScreen_) leaveScreen();
    // The tab going away ends a running arrival notice like any other cancellation.
    disconnect(&capture_, nullptr, this, nullptr);
    if (helpSheet_) disconnect(helpSheet_, nullptr, this, nullptr);
    if (arrivalName_) endArrivalNotice();
}

int OrluneScreen::topSpacerHeight(std::optional<NavigationPlacement> placement) {
    return placement == NavigationPlacement::side ? 32 : 56;
}

int OrluneScreen::topStripHeight(std::optional<NavigationPlacement> placement) {
    return placement == NavigationPlacement::side ? 40 : 52;
}

void OrluneScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous()) return;  // the window came back, not the tab
    onScreen_ = true;
    syncNotice();
    // Started once the tab is on screen, so the first picture is not held up;
    // a hide before then cancels it.
    const quint64 request = ++startRequest_;
    QTimer::singleShot(0, this, [this, request] {
        if (request == startRequest_ && isVisible()) startCapture();
    });
}

void OrluneScreen::startCapture() {
    Boot::mark(QStringLiteral("OrluneScreen: starting capture"));
    // The cameras are listed off the main thread: the status is known once the start is over.
    connect(
        &capture_, &CaptureCore::startFinished, this,
        [&capture = capture_] { Boot::mark(QStringLiteral("OrluneScreen: capture status ") + describe(capture.status())); },
        Qt::SingleShotConnection);
    capture_.start();
    capture_.watchForDeviceChanges();
}

void OrluneScreen::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (event->spontaneous() || !onScreen_) return;
    leaveScreen();
    syncNotice();
}

void OrluneScreen::leaveScreen() {
    onScreen_ = false;
    ++startRequest_;
    controls_.disarmLivePhoto();
    Boot::mark(QStringLiteral("OrluneScreen: stopping capture"));
    capture_.stop();
}

void OrluneScreen::modeChanged() {
    const CaptureMode mode = state_.mode();
    if (mode == lastMode_) return;
    lastMode_ = mode;
    if (!keepsLivePhoto(mode)) controls_.disarmLivePhoto();
}

void OrluneScreen::preferencesChanged() {
    backdrop_->setChoice(preferences_.backdrop());
    layOut();
}

OrluneScreen::Notice OrluneScreen::notice() const {
    if (state_.isRecording()) return Notice::recording;
    if (capture_.arrivedPhone()) return Notice::arrivedPhone;
    return Notice::none;
}

void OrluneScreen::syncNotice() {
    // The arrival notice runs for its name while the tab is on screen and the
    // slot is not taken by the recording pill. Ending early (another name, a
    // recording, the tab leaving) clears the arrived phone just as running out does.
    const std::optional<QString> wanted =
        onScreen_ && notice() == Notice::arrivedPhone ? capture_.arrivedPhone() : std::nullopt;
    if (arrivalName_ && arrivalName_ != wanted) endArrivalNotice();
    if (!arrivalName_ && onScreen_ && notice() == Notice::arrivedPhone) {
        arrivalName_ = capture_.arrivedPhone();
        arrivalTimer_->start(TimeScale::milliseconds(kArrivalSeconds));
    }

    if (arrivalName_) arrivedPill()->setName(*arrivalName_);
    if (arrivedPillFade_) arrivedPillFade_->setPresent(arrivalName_.has_value(), Timing::easeInOut(0.2));

    const bool recording = state_.isRecording();
    if (recording || recordingPill_) {
        recordingPill()->setSeconds(controls_.recordingSeconds());
        recordingPillFade_->setPresent(recording, Timing::easeInOut(0.2));
    }
    layOut();
}

// Each notice keeps the place among its siblings that it would have had if
// made with the screen: the arrival notice under the recording pill, both
// under the bottom band, the feedback toast under the zoom area.
template <typename NoticeWidget>
NoticeWidget* OrluneScreen::makeNotice(NoticeWidget*& notice, FadeTransition*& fade, QWidget* under) {
    notice = new NoticeWidget(this);
    fade = new FadeTransition(notice, FadeTransition::Start::absent);
    notice->stackUnder(under);
    layOutNotices();
    return notice;
}

IPhoneArrivedPill* OrluneScreen::arrivedPill() {
    if (arrivedPill_) return arrivedPill_;
    makeNotice(arrivedPill_, arrivedPillFade_,
               recordingPill_ ? static_cast<QWidget*>(recordingPill_) : static_cast<QWidget*>(bottomBand_));
    connect(arrivedPill_, &IPhoneArrivedPill::useRequested, this, &OrluneScreen::useArrivedPhone);
    return arrivedPill_;
}

RecordingPill* OrluneScreen::recordingPill() {
    return recordingPill_ ? recordingPill_ : makeNotice(recordingPill_, recordingPillFade_, bottomBand_);
}

FeedbackToast* OrluneScreen::feedbackToast() {
    return feedbackToast_ ? feedbackToast_ : makeNotice(feedbackToast_, feedbackFade_, zoomArea_);
}

void OrluneScreen::useArrivedPhone() {
    // The offer is taken: it goes at once, and the core switches to the phone source.
    capture_.clearArrivedPhone();
    capture_.use(CameraSource::iPhone);
}

ContinuityHelpSheet* OrluneScreen::continuityHelpSheet() const { return helpSheet_.data(); }

void OrluneScreen::cycleCamera() { flipButton_->cycleCamera(); }

void OrluneScreen::endArrivalNotice() {
    arrivalTimer_->stop();
    arrivalName_.reset();
    capture_.clearArrivedPhone();  // announces the change, which comes back through syncNotice
}

void OrluneScreen::setShowingDial(bool showing) {
    if (!setField(this, showingDial_, showing, &OrluneScreen::showingDialChanged)) return;
    dialDismiss_->setVisible(showing);
    if (showing) dialDismiss_->stackUnder(topStrip_);
    zoomPillsFade_->setPresent(!showing, dialSpring());
    focalDialFade_->setPresent(showing, dialSpring());
    layOutZoomArea();
}

void OrluneScreen::clusterExpandedChanged(bool expanded) {
    // While the control cluster is open the zoom control fades away and takes no clicks.
    zoomArea_->setAttribute(Qt::WA_TransparentForMouseEvents, expanded);
    zoomAreaOpacity_->animateTo(expanded ? 0 : 1, Timing::easeInOut(0.18));
}

void OrluneScreen::setShowingContinuityHelp(bool showing) {
    if (!setField(this, showingContinuityHelp_, showing, &OrluneScreen::showingContinuityHelpChanged)) return;
    if (showing)
        openContinuityHelp();
    else if (helpSheet_)
        helpSheet_->close();
}

void OrluneScreen::openContinuityHelp() {
    auto* sheet = new ContinuityHelpSheet(ContinuityStatus::current(capture_.availableDevices()), this);
    connect(sheet, &ContinuityHelpSheet::scanRequested, this, &OrluneScreen::rescan);
    openSheet(sheet, helpSheet_, this, [this] { setShowingContinuityHelp(false); });
}

void OrluneScreen::rescan() {
    capture_.refreshDevices();
    QTimer::singleShot(0, this, [this] { capture_.start(); });
}

void OrluneScreen::syncFeedback() {
    const std::optional<CaptureFeedback> feedback = controls_.feedback();
    if (feedback) feedbackToast()->setFeedback(*feedback);
    if (feedbackFade_) feedbackFade_->setPresent(feedback.has_value(), Timing::spring(0.4, 0.8));
    if (feedback) feedbackToast_->raise();
    layOut();
}

void OrluneScreen::layOutZoomArea() {
    // The pills stand centred, the dial takes the whole width; both end
    // kZoomLift above the band. The area covers only what is shown, so the
    // picture beside the pills still takes clicks.
    const int bottom = height() - BottomBand::kHeight - kZoomLift;
    const QSize pills = zoomPills_->sizeHint();
    const int dialHeight = focalDial_->sizeHint().height();
    const bool dialShown = focalDial_->isVisibleTo(this) || showingDial_;
    const bool pillsShown = zoomPills_->isVisibleTo(this) || !showingDial_;
    const int areaHeight = std::max(pillsShown ? pills.height() : 0, dialShown ? dialHeight : 0);
    const QRect area = dialShown ? QRect(0, bottom - areaHeight, width(), areaHeight)
                                 : QRect((width() - pills.width()) / 2, bottom - areaHeight, pills.width(), areaHeight);
    zoomArea_->setGeometry(area);
    zoomPills_->setGeometry((area.width() - pills.width()) / 2, areaHeight - pills.height(), pills.width(),
                            pills.height());
    focalDial_->setGeometry(0, areaHeight - dialHeight, area.width(), dialHeight);
    layOutCluster();
}

void OrluneScreen::layOutCluster() {
    // Between the top block (and a notice under it) and the zoom control over
    // the bottom band: there the open cluster covers none of the tab's other
    // controls. The zoom control's place is kept for the taller of its two
    // faces, so the cluster does not move when the dial comes or goes.
    const std::optional<NavigationPlacement> placement = preferences_.navigationPlacement();
    int top = topSpacerHeight(placement) + topStripHeight(placement) + sourceToggle_->sizeHint().height() +
              kSourceRowBottomPadding;
    for (const QWidget* notice : {static_cast<QWidget*>(recordingPill_), static_cast<QWidget*>(arrivedPill_)}) {
        if (notice && notice->isVisibleTo(this)) top = std::max(top, notice->geometry().bottom() + 1 + kSourceRowBottomPadding);
    }
    const int zoomHeight = std::max(zoomPills_->sizeHint().height(), focalDial_->sizeHint().height());
    const int bottom = height() - BottomBand::kHeight - kZoomLift - zoomHeight;
    viewfinderStack_->setClusterArea(QRect(0, top, width(), std::max(0, bottom - top)));
}

bool OrluneScreen::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == zoomPills_ || watched == focalDial_) && event->type() == QEvent::HideToParent) layOutZoomArea();
    return QWidget::eventFilter(watched, event);
}

bool OrluneScreen::event(QEvent* event) {
    // The source chip or a notice asked for another size.
    if (event->type() == QEvent::LayoutRequest) layOut();
    return QWidget::event(event);
}

void OrluneScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOut();
}

void OrluneScreen::layOut() {
    const QRect whole = rect();
    backdrop_->setGeometry(whole);
    viewfinderStack_->setGeometry(whole);
    viewfinderStack_->setMask(roundedRegion(QRect(QPoint(), whole.size()), kPictureCornerRadius));
    dialDismiss_->setGeometry(whole);

    const std::optional<NavigationPlacement> placement = preferences_.navigationPlacement();
    const int stripTop = topSpacerHeight(placement);
    const int stripHeight = topStripHeight(placement);
    topStrip_->setGeometry(kStripPadding, stripTop, std::max(0, width() - 2 * kStripPadding), stripHeight);

    // The camera-source row, then the notice slot right under the top block.
    const QSize chip = sourceToggle_->sizeHint();
    sourceToggle_->setGeometry((width() - chip.width()) / 2, stripTop + stripHeight, chip.width(), chip.height());

    bottomBand_->setGeometry(0, height() - BottomBand::kHeight, width(), BottomBand::kHeight);
    // The stack fills the tab: the grid ends where the band's controls begin.
    viewfinderStack_->gridOverlay()->setLinesEnd(height() - BottomBand::kHeight);

    layOutZoomArea();
    layOutNotices();
}

void OrluneScreen::layOutNotices() {
    // The notice slot right under the camera-source row.
    const std::optional<NavigationPlacement> placement = preferences_.navigationPlacement();
    const int noticeTop = topSpacerHeight(placement) + topStripHeight(placement) + sourceToggle_->sizeHint().height() +
                          kSourceRowBottomPadding + kNoticeTopPadding;
    if (recordingPill_) {
        const QSize pill = recordingPill_->sizeHint();
        recordingPill_->setGeometry((width() - pill.width()) / 2, noticeTop, pill.width(), pill.height());
    }
    if (arrivedPill_) {
        const QSize arrival = arrivedPill_->sizeHint();
        arrivedPill_->setGeometry((width() - arrival.width()) / 2, noticeTop, arrival.width(), arrival.height());
    }
    if (feedbackToast_) {
        // kToastBottomPadding above the bottom, but never over the band's
        // controls (the look pills) or the zoom control above them.
        const QSize toast = feedbackToast_->sizeHint();
        const int bottom = std::min(height() - kToastBottomPadding, zoomArea_->geometry().top() - kNoticeTopPadding);
        feedbackToast_->setGeometry((width() - toast.width()) / 2, bottom - toast.height(), toast.width(), toast.height());
    }
    layOutCluster();
}
