#pragma once

#include "core/capture_mode.h"
#include "core/preference_choices.h"
#include "ui/sheets/window_session.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class AppCommands;
class AppPreferences;
class BackdropView;
class BottomBand;
class CameraSourceToggle;
class CaptureControls;
class CaptureCoordinator;
class CaptureCore;
class ContinuityHelpSheet;
class FadeTransition;
class FeedbackToast;
class FillLayer;
class FlipButton;
class FocalDial;
class IPhoneArrivedPill;
class LayerCache;
class LongPress;
class Gallery;
class OrluneState;
class ProfileStore;
class RecordingPill;
class AnimatedValue;
class QTimer;
class SimulatedBadge;
class TopStrip;
class ViewfinderStack;
class ZoomPills;

// The camera tab: the live picture edge to edge with the camera's controls
// floating over it. It holds no capture logic: every control reads the shared
// models and every action goes to them. The camera runs only while the tab is
// on screen: showing the tab starts the capture core and its device watcher,
// hiding or destroying it stops the core.
class OrluneScreen : public QWidget {
    Q_OBJECT

public:
    static constexpr int kPictureCornerRadius = 10;
    // How long the iPhone arrival notice stays.
    static constexpr double kArrivalSeconds = 5;

    // What the notice slot under the top block shows: the recording pill while
    // recording, else the arrival notice of a newly connected iPhone, else nothing.
    enum class Notice { none, recording, arrivedPhone };

    // `commands` brings the request for the Continuity help; `session` says
    // who places the popovers' windows.
    OrluneScreen(CaptureCore& capture, OrluneState& state, ProfileStore& profiles, CaptureCoordinator& coordinator,
                 Gallery& gallery, AppPreferences& preferences, AppCommands& commands, WindowSession session,
                 QWidget* parent = nullptr);
    // The same tab driving any implementation of the coordinator's controls.
    OrluneScreen(CaptureCore& capture, OrluneState& state, ProfileStore& profiles, CaptureControls& controls,
                 Gallery& gallery, AppPreferences& preferences, AppCommands& commands, WindowSession session,
                 QWidget* parent = nullptr);
    ~OrluneScreen() override;

    ViewfinderStack* viewfinderStack() const { return viewfinderStack_; }
    TopStrip* topStrip() const { return topStrip_; }
    BottomBand* bottomBand() const { return bottomBand_; }
    // The notices are made the first time they are asked for (they are
    // hidden until a recording, a capture's feedback or an arriving phone).
    RecordingPill* recordingPill();
    FeedbackToast* feedbackToast();
    BackdropView* backdrop() const { return backdrop_; }
    FillLayer* dialDismissLayer() const { return dialDismiss_; }
    SimulatedBadge* simulatedBadge() const { return badge_; }
    // The zoom area above the bottom band: the zoom pills, or the focal dial
    // while showingDial is set.
    QWidget* zoomArea() const { return zoomArea_; }
    ZoomPills* zoomPills() const { return zoomPills_; }
    FocalDial* focalDial() const { return focalDial_; }
    LongPress* zoomLongPress() const { return zoomLongPress_; }
    // The camera-source row's chip, under the top strip.
    CameraSourceToggle* sourceToggle() const { return sourceToggle_; }
    // The button at the right end of the shutter row.
    FlipButton* flipButton() const { return flipButton_; }
    // The arrival notice of a newly connected phone, in the notice slot.
    IPhoneArrivedPill* arrivedPill();
    // The phone-camera help while showingContinuityHelp holds; none otherwise.
    ContinuityHelpSheet* continuityHelpSheet() const;
    // Moves to the next camera, as the flip button does.
    void cycleCamera();

    Notice notice() const;
    // The phone the running arrival notice is about; none when no notice runs.
    const std::optional<QString>& arrivalNoticeName() const { return arrivalName_; }

    // The zoom control shows the focal dial instead of the zoom pills.
    bool showingDial() const { return showingDial_; }
    void setShowingDial(bool showing);
    // The phone-camera help sheet is presented; its status is worked out anew
    // at each opening, and any way of closing it clears the flag.
    bool showingContinuityHelp() const { return showingContinuityHelp_; }
    void setShowingContinuityHelp(bool showing);

    // Lists the cameras again, then starts the camera on a later turn of the
    // event loop (the status panel's "scan again").
    void rescan();

    // Heights of the room kept for the navigation and of the top strip's row:
    // 32 and 40 points with the navigation at the side, else 56 and 52.
    static int topSpacerHeight(std::optional<NavigationPlacement> placement);
    static int topStripHeight(std::optional<NavigationPlacement> placement);
    // The zoom control stands this far above the bottom band.
    static constexpr int kZoomLift = 26;
    static constexpr double kZoomStops[] = {1, 2, 4, 8};

Q_SIGNALS:
    void showingDialChanged(bool showing);
    void showingContinuityHelpChanged(bool showing);
    // The last-capture well was clicked: the owner shows the gallery.
    void showLibraryRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    OrluneScreen(CaptureCore& capture, OrluneState& state, ProfileStore& profiles,
                 std::unique_ptr<CaptureControls> ownedControls, CaptureControls* controls, Gallery& gallery,
                 AppPreferences& preferences, AppCommands& commands, WindowSession session, QWidget* parent);

    void startCapture();
    // Stops the camera when the tab stops being shown, however that happens.
    void leaveScreen();
    void preferencesChanged();
    void modeChanged();
    void syncNotice();
    void endArrivalNotice();
    void syncFeedback();
    void openContinuityHelp();
    void useArrivedPhone();
    void layOut();
    void layOutNotices();
    // Makes a notice with its fade, under `under` among its siblings, and lays it out.
    template <typename NoticeWidget>
    NoticeWidget* makeNotice(NoticeWidget*& notice, FadeTransition*& fade, QWidget* under);
    void layOutZoomArea();
    // Tells the picture where its control cluster may stand.
    void layOutCluster();
    void clusterExpandedChanged(bool expanded);

    CaptureCore& capture_;
    OrluneState& state_;
    ProfileStore& profiles_;
    std::unique_ptr<CaptureControls> ownedControls_;
    CaptureControls& controls_;
    Gallery& gallery_;
    AppPreferences& preferences_;

    CaptureMode lastMode_;
    quint64 startRequest_ = 0;  // a start still queued runs only if no hide came in between
    bool onScreen_ = false;
    bool showingDial_ = false;
    bool showingContinuityHelp_ = false;
    std::optional<QString> arrivalName_;  // the name the running arrival notice is keyed by
    QTimer* arrivalTimer_;

    BackdropView* backdrop_;
    ViewfinderStack* viewfinderStack_;
    FillLayer* dialDismiss_;
    TopStrip* topStrip_;
    CameraSourceToggle* sourceToggle_;
    IPhoneArrivedPill* arrivedPill_ = nullptr;
    FadeTransition* arrivedPillFade_ = nullptr;
    FlipButton* flipButton_;
    QPointer<ContinuityHelpSheet> helpSheet_;
    RecordingPill* recordingPill_ = nullptr;
    BottomBand* bottomBand_;
    FeedbackToast* feedbackToast_ = nullptr;
    FadeTransition* recordingPillFade_ = nullptr;
    FadeTransition* feedbackFade_ = nullptr;
    SimulatedBadge* badge_;
    QWidget* zoomArea_;
    ZoomPills* zoomPills_;
    FocalDial* focalDial_;
    FadeTransition* zoomPillsFade_;
    FadeTransition* focalDialFade_;
    LongPress* zoomLongPress_;
    LayerCache* zoomAreaEffect_;
    AnimatedValue* zoomAreaOpacity_;  // 0 while the control cluster is open
};
